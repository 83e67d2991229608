// The entry page's bound fields: the field table's widgets, their filling and their handlers, and
// the two values kept outside the entry (personality, idle animation).
#include "lanternox/module/monster/widget/monster_page.h"

#include <fmt/format.h>
#include <gtkmm/builder.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/switch.h>

#include <optional>
#include <regex>
#include <string>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/monster/widget/level_up_page.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/md/md_entry_fields.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/monster/monster_enums.h"

namespace lanternox::monster {

using Field = lanternox_files::MdEntryField;

namespace {

constexpr const char* PAGE_SPRITE_SIZE_PATCH = "SpriteSizeInMonsterData";

// A 64-bit number type for parse_number: CheckedInt's reading, with the whole 64-bit range.
struct I64 : CheckedInt<I64, int64_t> {
    static constexpr std::string_view NAME = "i64";
};

// The digits of the last "(#...)" group of the text; none without one.
std::optional<std::string> last_hash_group(const std::string& text) {
    // Unlike the evolution editor's pattern, this one accepts a minus sign. That lets it read back
    // the "(#-1)" form fill_fields writes for out-of-range items.
    static const std::regex group(R"(\(#(-?[0-9]+)\))");
    std::optional<std::string> found;
    // When the text holds several groups, the last one wins.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), group); it != std::sregex_iterator(); ++it) {
        found = (*it)[1].str();
    }
    return found;
}

}  // namespace

std::optional<int64_t> parse_number(std::string_view text) {
    return I64::from_text(text);
}

// True for input ids that are not among the md entry fields. They are the personality entry, the
// idle animation combo, the five evolution bonus entries, and the name and category entries for
// languages 1 to 5.
bool LxMonsterMonsterPage::is_unbound_input_id(std::string_view id) {
    if (id == "entry_personality" || id == "cb_idle_anim") return true;
    // The evolution bonuses of the evolution file.
    static const std::regex bonus("entry_(hp|atk|spatk|def|spdef)_bonus");
    if (std::regex_match(id.begin(), id.end(), bonus)) return true;
    // The name and category rows.
    static const std::regex language_row("entry_lang[1-5](_cat)?");
    return std::regex_match(id.begin(), id.end(), language_row);
}

void LxMonsterMonsterPage::connect_fields() {
    // Each field's widget id is its name with a prefix set by its kind: "entry_", "cb_" or
    // "switch_".
    for (const Field& field : lanternox_files::md_entry_fields()) {
        const std::string name = field.name;
        switch (field.kind) {
            case Field::Kind::NUMBER:
                builder_get_assert<Gtk::Entry>(builder, "entry_" + name)
                    ->signal_changed()
                    .connect(catch_overflow(field.min, field.max, [this, &field] { on_number_changed(field); }));
                break;
            case Field::Kind::ENUM:
                builder_get_assert<Gtk::ComboBox>(builder, "cb_" + name)->signal_changed().connect([this, &field] {
                    on_combo_changed(field);
                });
                break;
            case Field::Kind::FLAG:
                builder_get_assert<Gtk::Switch>(builder, "switch_" + name)
                    ->signal_state_set()
                    .connect([this, &field](bool state) { return on_switch_state_set(field, state); }, false);
                break;
        }
    }
    // The personality is wrapped with the u8 range.
    builder_get_assert<Gtk::Entry>(builder, "entry_personality")->signal_changed().connect(catch_overflow<u8>([this] {
        on_entry_personality_changed();
    }));
    builder_get_assert<Gtk::ComboBox>(builder, "cb_idle_anim")->signal_changed().connect([this] {
        on_cb_idle_anim_changed();
    });
}

namespace {
void select_value(Gtk::ComboBox& combo, int64_t value) {
    auto model = combo.get_model();
    // Matches against column 0 of the combo's model. A value with no matching row clears the
    // selection with -1.
    for (auto it = model->children().begin(); it != model->children().end(); ++it) {
        int row_value = 0;
        it->get_value(0, row_value);
        if (row_value == value) {
            combo.set_active(it);
            return;
        }
    }
    combo.set_active(-1);
}
}  // namespace

void LxMonsterMonsterPage::fill_fields() {
    for (size_t i = 0; i < language_rows.size(); ++i) {
        const auto& row = language_rows[i];
        // string_index_of gives the entry's row in the name and category string lists. Each
        // language row reads its own language at that index.
        const size_t at = string_index_of(entry);
        row.name->set_text(strings->get_value(StringType::POKEMON_NAMES, at, row.language));
        row.category->set_text(strings->get_value(StringType::POKEMON_CATEGORIES, at, row.language));
    }
    auto* idle = builder_get_assert<Gtk::ComboBox>(builder, "cb_idle_anim");
    // When there is no idle animation type for the item, the combo is left as it was and locked.
    if (auto idle_type = module.get_idle_anim_type(static_cast<size_t>(item_id))) {
        select_value(*idle, static_cast<int>(*idle_type));
    } else {
        idle->set_sensitive(false);
    }
    builder_get_assert<Gtk::Entry>(builder, "entry_personality")
        ->set_text(std::to_string(module.get_personality(static_cast<size_t>(item_id))));

    const bool sprite_sizes = module.get_project().is_patch_applied(PAGE_SPRITE_SIZE_PATCH);
    for (const Field& field : lanternox_files::md_entry_fields()) {
        const std::string name = field.name;
        const int64_t value = field.get(entry);
        switch (field.kind) {
            case Field::Kind::NUMBER: {
                // unk17 and unk18 are filled only when the sprite-size patch is applied, since
                // sizes are kept in the monster data only then.
                if ((name == "unk17" || name == "unk18") && !sprite_sizes) break;
                std::string text = std::to_string(value);
                if (name.starts_with("exclusive_item")) {
                    // An exclusive item inside 0..MAX_ITEMS shows its name, and any other value
                    // shows "(#value)". For example, 5000 gives "(#5000)".
                    text = value >= 0 && value < MAX_ITEMS ? item_names[static_cast<size_t>(value)]
                                                           : fmt::format("(#{})", value);
                }
                builder_get_assert<Gtk::Entry>(builder, "entry_" + name)->set_text(text);
                break;
            }
            case Field::Kind::ENUM:
                select_value(*builder_get_assert<Gtk::ComboBox>(builder, "cb_" + name), value);
                break;
            case Field::Kind::FLAG:
                builder_get_assert<Gtk::Switch>(builder, "switch_" + name)->set_active(value != 0);
                break;
        }
    }
}

std::string LxMonsterMonsterPage::text_of(const char* entry_id) {
    return builder_get_assert<Gtk::Entry>(builder, entry_id)->get_text().raw();
}

void LxMonsterMonsterPage::on_number_changed(const Field& field) {
    const std::string name = field.name;
    // Sprite index changes during loading are ignored, so filling the field does not set off the
    // sprite reset and size check below.
    if (name == "sprite_index" && loading) return;
    const std::string text = text_of(("entry_" + name).c_str());
    std::optional<int64_t> value;
    // Exclusive item entries hold a name with a "(#n)" suffix, so only the digits of the last such
    // group are parsed. Text without one is ignored.
    if (name.starts_with("exclusive_item")) {
        const auto digits = last_hash_group(text);
        if (!digits) return;
        value = parse_number(*digits);
    } else {
        value = parse_number(text);
    }
    if (!value) return;
    // A value outside the field's range throws OverflowError with the field's bounds. For example,
    // 300 on a field of 0 to 255 throws, and the entry is left untouched.
    if (*value < field.min || *value > field.max) {
        throw lanternox_files::OverflowError(
            fmt::format("{} does not fit {} [{},{}]", *value, field.type_name, field.min, field.max), field.min,
            field.max);
    }
    field.set(entry, *value);
    follow_up(name);
    mark_as_modified();
    // A new sprite index clears the cached sprites and re-checks sizes without a warning, then
    // rebuilds the sprite preview and the sprite tab.
    if (name == "sprite_index") {
        if (sprites) sprites->reset();
        check_sprite_size(false);
        rebuild_sprite_preview();
        rebuild_sprite_tab();
    }
}

void LxMonsterMonsterPage::on_combo_changed(const Field& field) {
    auto* combo = builder_get_assert<Gtk::ComboBox>(builder, std::string("cb_") + field.name);
    auto active = combo->get_active();
    // No active row, as after select_value sets -1, leaves the field unchanged.
    if (!active) return;
    int value = 0;
    active->get_value(0, value);
    field.set(entry, value);
    follow_up(field.name);
    mark_as_modified();
}

bool LxMonsterMonsterPage::on_switch_state_set(const Field& field, bool state) {
    // Flags are stored as 1 for on and 0 for off.
    field.set(entry, state ? 1 : 0);
    mark_as_modified();
    // The switch's own handler shows the new state.
    return false;
}

// Refreshes the widgets that depend on the changed field. A gender change refreshes the module's
// entry only outside loading.
void LxMonsterMonsterPage::follow_up(const std::string& name) {
    if (name == "gender") {
        if (!loading) module.refresh(static_cast<size_t>(item_id));
    } else if (name == "base_hp" || name == "base_atk" || name == "base_sp_atk" || name == "base_def" ||
               name == "base_sp_def") {
        queue_stats_chart();
    } else if (name == "evo_param1" || name == "evo_method") {
        update_param_label();
    } else if (name == "pre_evo_index") {
        update_pre_evo_label();
    } else if (name == "base_form_index") {
        update_base_form_label();
    } else if (name == "unk27" || name == "unk28" || name == "unk29" || name == "unk30") {
        update_chance_labels();
    }
}

void LxMonsterMonsterPage::queue_stats_chart() {
    if (level_up_page == nullptr) return;
    level_up_page->queue_render_graph();
    // chart_pending is set only when a level-up page exists to render the chart.
    chart_pending = true;
}

void LxMonsterMonsterPage::mark_as_modified() {
    if (loading) return;
    module.mark_md_as_modified(static_cast<size_t>(item_id));
}

void LxMonsterMonsterPage::on_entry_personality_changed() {
    if (loading) return;
    auto value = parse_number(text_of("entry_personality"));
    if (!value) return;
    // u8::checked is given the parsed 64-bit value before it is stored as the personality.
    module.set_personality(static_cast<size_t>(item_id), u8::checked(*value));
}

void LxMonsterMonsterPage::on_cb_idle_anim_changed() {
    if (loading) return;
    auto active = builder_get_assert<Gtk::ComboBox>(builder, "cb_idle_anim")->get_active();
    if (!active) return;
    int value = 0;
    active->get_value(0, value);
    // Combo values with no matching IdleAnimType are ignored.
    if (auto type = lanternox_files::enum_from_value<lanternox_files::IdleAnimType>(value)) {
        module.set_idle_anim_type(static_cast<size_t>(item_id), *type);
    }
}

}  // namespace lanternox::monster
