/*
 * Builds and runs the settings page of one dungeon from a UI template. create() instantiates the
 * template and the constructor runs build(); an exception thrown there is stored and rethrown by
 * built_or_thrown. build() finds widgets by the names in the tables of the anonymous namespace,
 * then fills them from the string provider and the module's restriction record while is_loading is
 * set. Only after that does it connect the handlers. Each handler reads one widget and writes
 * either a string in one language's model or one field of the restriction record, then reports the
 * change through the module. The floor count is changed through a modal dialog whose range is
 * capped by the module's limit.
 */
#include "lanternox/module/dungeon/widget/dungeon_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <stdexcept>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/str/str.h"

namespace lanternox::dungeon {

using lanternox_files::_;
using lanternox_files::f;
namespace lf = lanternox_files;
using Restriction = lf::DungeonRestriction;

namespace {

// Each name kind has this many entries, entry_<row>_lang0 to entry_<row>_lang4; fill_names fills
// only as many of them as the project has languages.
constexpr int settings_NAME_SLOTS = 5;

// One row of name entries: the part of its widget names and the string block its names come from.
struct settings_NameKind {
    const char* row;
    StringType block;
};
// The position in this table is the `kind` that name_entries and on_name_changed use, so
// entry_banner_lang2 is name_entries[3][2].
const settings_NameKind settings_NAME_KINDS[] = {
    {"main", StringType::DUNGEON_NAMES_MAIN},
    {"selection", StringType::DUNGEON_NAMES_SELECTION},
    {"script_engine", StringType::DUNGEON_NAMES_SET_DUNGEON_BANNER},
    {"banner", StringType::DUNGEON_NAMES_BANNER},
};

// The switches; a negated one is on while its flag is clear.
struct settings_FlagField {
    // Appended to "switch_" to find the widget, e.g. switch_money_allowed.
    const char* name;
    // Pointer to the bool member of the restriction record that this switch reads and writes.
    bool Restriction::* field;
    // Set for fields shown inverted: money_allowed is negated, so its switch is on while
    // money_allowed is false.
    bool negated;
};
// switches[i] is built from row i, so the index a switch handler receives selects the field here;
// reordering rows without the template changes nothing else.
const settings_FlagField settings_FLAGS[] = {
    {"enemies_evolve_when_team_member_koed", &Restriction::enemies_evolve_when_team_member_koed, false},
    {"enemies_grant_exp", &Restriction::enemies_grant_exp, false},
    {"recruiting_allowed", &Restriction::recruiting_allowed, false},
    {"level_reset", &Restriction::level_reset, false},
    {"money_allowed", &Restriction::money_allowed, true},
    {"leader_can_be_changed", &Restriction::leader_can_be_changed, false},
    {"dont_save_before_entering", &Restriction::dont_save_before_entering, true},
    {"iq_skills_disabled", &Restriction::iq_skills_disabled, true},
    {"traps_remain_invisible_on_attack", &Restriction::traps_remain_invisible_on_attack, true},
    {"enemies_can_drop_chests", &Restriction::enemies_can_drop_chests, false},
};

// The number entries, by their field's width.
struct settings_NumberField {
    // Appended to "entry_" to find the widget.
    const char* name;
    // Exactly one of the two member pointers is set; a non-null i8_field picks the 8-bit path for
    // filling, parsing and overflow catching, otherwise the 16-bit one is used.
    int8_t Restriction::* i8_field;
    int16_t Restriction::* i16_field;
};
// number_entries[i] matches row i; the first three rows are 8-bit fields and the last two 16-bit.
const settings_NumberField settings_NUMBERS[] = {
    {"max_rescue_attempts", &Restriction::max_rescue_attempts, nullptr},
    {"max_items_allowed", &Restriction::max_items_allowed, nullptr},
    {"max_party_members", &Restriction::max_party_members, nullptr},
    {"turn_limit", nullptr, &Restriction::turn_limit},
    {"random_movement_chance", nullptr, &Restriction::random_movement_chance},
};

// Shows a modal information box over the main window, or over none when main_window_or_null gives
// none.
void settings_show_help(const std::string& text) {
    LanternoxMessageDialog box(main_window_or_null(), Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT,
                               Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, text);
    // Blocks until the user closes the box; the dialog object ends with this function.
    box.run();
}

}  // namespace

// The template is parsed once, on first use, and instantiated for every page; a failure stored by
// build() is turned into a throw here, after the constructor has returned.
LxDungeonDungeonPage* LxDungeonDungeonPage::create(DungeonModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/dungeon/dungeon.ui");
    auto* page = page_template.instantiate<LxDungeonDungeonPage>(module, item_data);
    return built_or_thrown(page, page->construction_error);
}

// Turns each newline into the two characters backslash and n so a name with several lines fits a
// one-line entry: "A" newline "B" becomes "A\nB" as four characters. Backslashes already in the
// text are copied unchanged.
std::string LxDungeonDungeonPage::escape_line_breaks(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Reverse of escape_line_breaks: a backslash directly followed by n becomes one newline, and ++i
// skips the n. A backslash at the end of the text or before any other character is kept as it is.
std::string LxDungeonDungeonPage::unescape_line_breaks(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// item_data holds the DungeonViewInfo record of the item, which build() checks for null.
LxDungeonDungeonPage::LxDungeonDungeonPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder_,
                                           DungeonModule& module_, const ItemData& data)
    : Gtk::Box(cobject), module(module_), item_data(data.record<DungeonViewInfo>()), builder(builder_) {
    // The template calls this constructor, so errors cannot leave it; they are kept for create(),
    // and is_loading is cleared so it is not left set by a build() that stopped part way.
    try {
        build();
    } catch (...) {
        construction_error = std::current_exception();
        is_loading = false;
    }
}

void LxDungeonDungeonPage::build() {
    // Without the record there is no dungeon id to read, so nothing else is looked up.
    if (!item_data) throw std::invalid_argument("A dungeon page needs the dungeon's item data.");
    dialog_adjust_floor_count = &builder_require<Gtk::Dialog>(builder, "dialog_adjust_floor_count");
    cb_direction = &builder_require<Gtk::ComboBox>(builder, "cb_direction");
    // Widget lists are built in table order, so switches[i] and number_entries[i] correspond to
    // row i of settings_FLAGS and settings_NUMBERS.
    for (const auto& flag : settings_FLAGS)
        switches.push_back(&builder_require<Gtk::Switch>(builder, std::string("switch_") + flag.name));
    for (const auto& number : settings_NUMBERS) {
        number_entries.push_back(&builder_require<Gtk::Entry>(builder, std::string("entry_") + number.name));
    }
    // name_entries gets one row per name kind, each holding settings_NAME_SLOTS entries indexed by
    // slot.
    for (const auto& kind : settings_NAME_KINDS) {
        auto& row = name_entries.emplace_back();
        for (int slot = 0; slot < settings_NAME_SLOTS; ++slot) {
            row.push_back(&builder_require<Gtk::Entry>(
                builder, "entry_" + std::string(kind.row) + "_lang" + std::to_string(slot)));
        }
    }
    const int dungeon_id = item_data->dungeon_id;
    // While set, mark_as_modified and every change handler return at once.
    is_loading = true;
    // The main name, read without a language argument; it is shown in the label and kept for
    // get_dungeon_name and presence_text.
    dungeon_name =
        module.get_project().get_string_provider()->get_value(StringType::DUNGEON_NAMES_MAIN, static_cast<size_t>(dungeon_id));
    builder_require<Gtk::Label>(builder, "label_dungeon_name").set_text(dungeon_name);

    // Column 0 holds the direction's integer value as text, which on_cb_direction_changed reads
    // back as the active id; column 1 holds its translated name.
    auto direction_store = builder_require<Gtk::ListStore>(builder, "cb_direction_store");
    for (const auto direction : lf::dungeon_restriction_directions()) {
        auto row = direction_store->append();
        row->set_value(0, Glib::ustring(std::to_string(static_cast<int>(direction))));
        row->set_value(1, Glib::ustring(_(lf::dungeon_restriction_direction_name(direction).c_str())));
    }

    std::string edit_text;
    // When the length cannot be edited, the floor button and the restrictions grid are disabled
    // and restrictions stays empty, so the restriction handlers return early and get_restrictions
    // gives none. The note starts with a newline so it appears below the count sentence.
    if (!item_data->length_can_be_edited) {
        builder_require<Gtk::Button>(builder, "edit_floor_count").set_sensitive(false);
        builder_require<Gtk::Widget>(builder, "dungeon_restrictions_grid").set_sensitive(false);
        edit_text = _("\nSince this is a Dojo Dungeon, the floor count can not be changed.");
    } else {
        // A copy of the module's record that the handlers change and send back whole; at() throws
        // when the list is shorter than the id, and that error becomes the construction error.
        restrictions = module.get_dungeon_restrictions().at(static_cast<size_t>(dungeon_id));
        fill_restrictions();
    }
    // With 12 floors and an editable length, this reads "This dungeon has 12 floors." and nothing
    // follows.
    builder_require<Gtk::Label>(builder, "label_floor_count")
        .set_text(f(_("This dungeon has {floor_count} floors.{edit_text}"),
                     fmt::arg("floor_count", module.get_number_floors(dungeon_id)), fmt::arg("edit_text", edit_text)));
    fill_names();

    // Handlers come last: nothing the filling did is stored back.
    connections.push_back(builder_require<Gtk::Button>(builder, "edit_floor_count")
                              .signal_clicked()
                              .connect(sigc::mem_fun(*this, &LxDungeonDungeonPage::on_edit_floor_count_clicked)));
    connections.push_back(
        cb_direction->signal_changed().connect(sigc::mem_fun(*this, &LxDungeonDungeonPage::on_cb_direction_changed)));
    // The false argument connects before the default handler; i is captured by value so each
    // switch reports its own row.
    for (size_t i = 0; i < switches.size(); ++i) {
        connections.push_back(switches[i]->signal_state_set().connect(
            [this, i](bool state) { return on_switch_state_set(static_cast<int>(i), state); }, false));
    }
    // The handler is wrapped by catch_overflow of the field's width, chosen by which member
    // pointer the row sets.
    for (size_t i = 0; i < number_entries.size(); ++i) {
        auto handler = [this, i] { on_number_changed(static_cast<int>(i)); };
        connections.push_back(settings_NUMBERS[i].i8_field ? number_entries[i]->signal_changed().connect(catch_overflow<i8>(handler))
                                                  : number_entries[i]->signal_changed().connect(catch_overflow<i16>(handler)));
    }
    // kind and slot are captured by value, so each entry writes only its own string.
    for (size_t kind = 0; kind < name_entries.size(); ++kind) {
        for (size_t slot = 0; slot < name_entries[kind].size(); ++slot) {
            connections.push_back(name_entries[kind][slot]->signal_changed().connect(
                [this, kind, slot] { on_name_changed(static_cast<int>(kind), static_cast<int>(slot)); }));
        }
    }
    connections.push_back(
        builder_require<Gtk::Button>(builder, "btn_help_random_movement_chance")
            .signal_clicked()
            .connect(sigc::mem_fun(*this, &LxDungeonDungeonPage::on_btn_help_random_movement_chance_clicked)));
    connections.push_back(builder_require<Gtk::Button>(builder, "btn_help_enemy_evolution")
                              .signal_clicked()
                              .connect(sigc::mem_fun(*this, &LxDungeonDungeonPage::on_btn_help_enemy_evolution_clicked)));
    // Cleared only after filling and connecting, so nothing done during build() was written back.
    is_loading = false;
}

// Runs the same teardown as the destroy handler; when that handler already ran, the connections
// are empty and the dialog pointer is null.
LxDungeonDungeonPage::~LxDungeonDungeonPage() {
    on_self_destroy();
}

// Disconnects first so no handler runs on a page being torn down, then destroys the floor-count
// dialog and clears the pointer so a second call does not pass it again.
void LxDungeonDungeonPage::on_self_destroy() {
    for (auto& connection : connections) connection.disconnect();
    connections.clear();
    safe_destroy(dialog_adjust_floor_count);
    dialog_adjust_floor_count = nullptr;
}

// Only "dungeon_name" has a text; every other field gives none.
std::optional<std::string> LxDungeonDungeonPage::presence_text(std::string_view field) const {
    if (field == "dungeon_name") return dungeon_name;
    return std::nullopt;
}

// Called only when restrictions holds a record.
void LxDungeonDungeonPage::fill_restrictions() {
    const auto& r = *restrictions;
    // The direction's integer value is used as the row position in the chooser.
    cb_direction->set_active(static_cast<int>(r.direction));
    for (size_t i = 0; i < switches.size(); ++i) {
        const bool value = r.*settings_FLAGS[i].field;
        switches[i]->set_active(settings_FLAGS[i].negated ? !value : value);
    }
    for (size_t i = 0; i < number_entries.size(); ++i) {
        // Both widths are widened to int before being printed, e.g. an 8-bit -1 shows as "-1".
        const int value = settings_NUMBERS[i].i8_field ? r.*settings_NUMBERS[i].i8_field : r.*settings_NUMBERS[i].i16_field;
        number_entries[i]->set_text(std::to_string(value));
    }
}

// Fills the slots up to the smaller of the language count and five, recording each slot's language
// so on_name_changed can find its string model. With three languages, slots 3 and 4 keep what the
// template gave them, and on_name_changed ignores them.
void LxDungeonDungeonPage::fill_names() {
    auto strings = module.get_project().get_string_provider();
    const auto languages = strings->get_languages();
    const auto id = static_cast<size_t>(item_data->dungeon_id);
    for (size_t slot = 0; slot < languages.size() && slot < settings_NAME_SLOTS; ++slot) {
        slot_languages.push_back(languages[slot]);
        builder_require<Gtk::Label>(builder, "label_lang" + std::to_string(slot)).set_text(languages[slot].name);
        for (size_t kind = 0; kind < name_entries.size(); ++kind) {
            auto* entry = name_entries[kind][slot];
            entry->set_text(escape_line_breaks(strings->get_value(settings_NAME_KINDS[kind].block, id, languages[slot])));
            entry->set_sensitive(true);
        }
    }
}

// Skips slots that no language filled. It writes the unescaped entry text into that language's
// model, at the index of this kind's block for this dungeon.
void LxDungeonDungeonPage::on_name_changed(int kind, int slot) {
    if (is_loading || static_cast<size_t>(slot) >= slot_languages.size()) return;
    auto strings = module.get_project().get_string_provider();
    auto model = strings->get_model(slot_languages[static_cast<size_t>(slot)]);
    const auto index =
        strings->get_index(settings_NAME_KINDS[kind].block, static_cast<size_t>(item_data->dungeon_id));
    // An index past the end of the model raises an error naming the language instead of writing.
    if (index >= model->strings.size()) {
        throw lf::Error("The string file of " + slot_languages[static_cast<size_t>(slot)].name + " has no string " +
                        std::to_string(index) + ".");
    }
    model->strings[index] = unescape_line_breaks(name_entries[static_cast<size_t>(kind)][static_cast<size_t>(slot)]->get_text());
    mark_as_modified();
}

// The active id is column 0 of the direction store; an empty id means no row is active.
void LxDungeonDungeonPage::on_cb_direction_changed() {
    if (is_loading || !restrictions) return;
    const auto id = cb_direction->get_active_id();
    if (id.empty()) return;
    const int value = std::stoi(id.raw());
    // A value that matches no listed direction leaves the field unchanged, but the record is still
    // saved.
    for (const auto direction : lf::dungeon_restriction_directions()) {
        if (static_cast<int>(direction) == value) restrictions->direction = direction;
    }
    save_restrictions();
}

// flag selects the row of settings_FLAGS; a negated field stores the inverse of the switch state.
bool LxDungeonDungeonPage::on_switch_state_set(int flag, bool state) {
    // Returning false lets the switch take the state.
    if (is_loading || !restrictions) return false;
    const auto& field = settings_FLAGS[flag];
    (*restrictions).*field.field = field.negated ? !state : state;
    save_restrictions();
    return false;
}

// The entry's text is parsed at the field's width; when from_text gives no value, the record is
// neither changed nor saved.
void LxDungeonDungeonPage::on_number_changed(int field) {
    if (is_loading || !restrictions) return;
    const auto& number = settings_NUMBERS[field];
    const auto text = number_entries[static_cast<size_t>(field)]->get_text().raw();
    if (number.i8_field) {
        const auto value = i8::from_text(text);
        if (!value) return;
        (*restrictions).*number.i8_field = *value;
    } else {
        const auto value = i16::from_text(text);
        if (!value) return;
        (*restrictions).*number.i16_field = *value;
    }
    save_restrictions();
}

// Each change sends the whole record for this dungeon, not just the field that changed.
void LxDungeonDungeonPage::save_restrictions() {
    module.update_dungeon_restrictions(item_data->dungeon_id, *restrictions);
    mark_as_modified();
}

void LxDungeonDungeonPage::mark_as_modified() {
    if (is_loading) return;
    module.mark_dungeon_as_modified(item_data->dungeon_id, false);
}

// A guard for dungeons whose length cannot be edited, whose button build() already disabled.
void LxDungeonDungeonPage::on_edit_floor_count_clicked() {
    if (!item_data->length_can_be_edited) return;
    if (auto* parent = main_window_or_null()) {
        dialog_adjust_floor_count->set_attached_to(*parent);
        dialog_adjust_floor_count->set_transient_for(*parent);
    }
    // The current count and the module's limit fill both the label and the spin button's range.
    const int current = module.get_number_floors(item_data->dungeon_id);
    // A group holds at most 255 floors: the other dungeons of the group leave this one the rest.
    const int limit = module.floor_count_limit(item_data->dungeon_id);
    builder_require<Gtk::Label>(builder, "label_floor_count_in_dialog")
        .set_text(f(_("This dungeon currently has {current_floor_count} floors."),
                     fmt::arg("current_floor_count", current)) +
                   "\n" + f(_("It can have at most {max_floor_count} floors."), fmt::arg("max_floor_count", limit)));
    auto* spin = &builder_require<Gtk::SpinButton>(builder, "spin_floor_count");
    // The lower bound is 1, and max keeps the range valid when the limit is below 1: a limit of 0
    // gives the range 1 to 1.
    spin->set_range(1, std::max(limit, 1));
    spin->set_value(current);
    // Blocks until the dialog answers; it is only hidden afterwards, so the next click can run it
    // again.
    const int response = dialog_adjust_floor_count->run();
    dialog_adjust_floor_count->hide();
    if (response != Gtk::RESPONSE_APPLY) return;
    // Commits text typed into the spin button before its value is read.
    spin->update();
    try {
        module.change_floor_count(item_data->dungeon_id, spin->get_value_as_int());
    } catch (const lf::OverflowError&) {
        // A count the group cannot hold is the user's choice, not a fault.
        display_failure(lf::mark_as_user_err(std::current_exception()), _("Error changing the floor count."));
    } catch (...) {
        // Every other failure is shown as an ordinary error with the same message.
        display_failure(std::current_exception(), _("Error changing the floor count."));
    }
}

// Help for the random_movement_chance entry, shown in a blocking box.
void LxDungeonDungeonPage::on_btn_help_random_movement_chance_clicked() {
    settings_show_help(_("Chance of setting the random movement flag on an enemy when spawning it.\nEnemies with this flag set "
                "will move randomly inside rooms, instead of heading towards one of the exits."));
}

// Help for the enemy evolution switch, shown in a blocking box.
void LxDungeonDungeonPage::on_btn_help_enemy_evolution_clicked() {
    settings_show_help(_("If enabled, enemies will evolve after defeating a team member.\nThe evolution will not happen if the "
                "target is revived, if the evolved form of the enemy cannot spawn in the current floor or if the "
                "sprite of the evolved form is bigger than the sprite of the enemy.\nPart of this behavior can be "
                "modified by applying the BetterEnemyEvolution ASM patch."));
}

}  // namespace lanternox::dungeon
