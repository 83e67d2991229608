/*
 * Builds the editing page of one move from its template and ties its widgets to that move's record
 * in the module. create() instantiates the template, whose constructor runs build(); whatever
 * build() throws is kept in the page and passed with it to built_or_thrown. build() makes the form
 * with a callback that marks the move modified, runs fill(), then connects every button of
 * MOVE_HELP to a box made by help_text(). fill() binds the language slots, sets the header, fills
 * the choice lists, then binds each field table to the move and loads its values.
 */
#include "lanternox/module/moves_items/widget/move_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <stdexcept>

#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/moves_items/module.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/module/moves_items/widget/form_rules.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/monster/monster_enums.h"
#include "lanternox_files/monster/waza_p.h"
#include "lanternox_files/waza/waza_enums.h"

namespace lanternox::moves_items {

using lanternox_files::_;
using lanternox_files::WazaMove;

namespace {

// Each row names a text entry of the template, the WazaMove member it edits and the width passed
// with it: the move id and base power as U16, every other number as U8.
constexpr NumberField<WazaMove> MOVE_NUMBERS[] = {
    number_field<&WazaMove::move_id>("entry_move_id", FieldWidth::U16),
    number_field<&WazaMove::base_power>("entry_base_power", FieldWidth::U16),
    number_field<&WazaMove::base_pp>("entry_base_pp", FieldWidth::U8),
    number_field<&WazaMove::accuracy>("entry_accuracy", FieldWidth::U8),
    number_field<&WazaMove::miss_accuracy>("entry_miss_accuracy", FieldWidth::U8),
    number_field<&WazaMove::max_upgrade_level>("entry_max_upgrade_level", FieldWidth::U8),
    number_field<&WazaMove::crit_chance>("entry_crit_chance", FieldWidth::U8),
    number_field<&WazaMove::number_chained_hits>("entry_number_chained_hits", FieldWidth::U8),
    number_field<&WazaMove::ai_weight>("entry_ai_weight", FieldWidth::U8),
    number_field<&WazaMove::ai_condition1_chance>("entry_ai_condition1_chance", FieldWidth::U8),
    number_field<&WazaMove::range_check_text>("entry_range_check_text", FieldWidth::U8),
    number_field<&WazaMove::message_id>("entry_message_id", FieldWidth::U8),
};

// Range settings hold 4-bit numbers; the lists offer only members, which fit.
constexpr ChoiceField<WazaMove> MOVE_CHOICES[] = {
    choice_field<&WazaMove::category>("cb_category"),
    choice_field<&WazaMove::type>("cb_type"),
    {"cb_settings_range_target", [](const WazaMove& m) -> int64_t { return m.settings_range.target; },
     [](WazaMove& m, int64_t v) { m.settings_range.target = static_cast<uint8_t>(v); }},
    {"cb_settings_range_range", [](const WazaMove& m) -> int64_t { return m.settings_range.range; },
     [](WazaMove& m, int64_t v) { m.settings_range.range = static_cast<uint8_t>(v); }},
    {"cb_settings_range_ai_target", [](const WazaMove& m) -> int64_t { return m.settings_range_ai.target; },
     [](WazaMove& m, int64_t v) { m.settings_range_ai.target = static_cast<uint8_t>(v); }},
    {"cb_settings_range_ai_range", [](const WazaMove& m) -> int64_t { return m.settings_range_ai.range; },
     [](WazaMove& m, int64_t v) { m.settings_range_ai.range = static_cast<uint8_t>(v); }},
    {"cb_settings_range_ai_condition", [](const WazaMove& m) -> int64_t { return m.settings_range_ai.condition; },
     [](WazaMove& m, int64_t v) { m.settings_range_ai.condition = static_cast<uint8_t>(v); }},
};

// Each switch is tied to a flag of WazaMove through a pointer to that member, so no accessor
// functions are needed as in MOVE_CHOICES.
constexpr SwitchField<WazaMove> MOVE_SWITCHES[] = {
    {"switch_affected_by_magic_coat", &WazaMove::affected_by_magic_coat},
    {"switch_is_snatchable", &WazaMove::is_snatchable},
    {"switch_uses_mouth", &WazaMove::uses_mouth},
    {"switch_ignores_taunted", &WazaMove::ignores_taunted},
    {"switch_ai_frozen_check", &WazaMove::ai_frozen_check},
};

// One row for the move names and one for the descriptions, handed with the move id to
// bind_language_slots in fill(); the name row has no third id, the description row names a view
// and its buffer.
constexpr SlotText MOVE_TEXTS[] = {
    {"label_lang{}", "entry_lang{}", nullptr, StringType::MOVE_NAMES},
    {"label_lang{}_desc", "view_lang{}_desc", "buff_lang{}_desc", StringType::MOVE_DESCRIPTIONS},
};

// Marks a text of a table for the translation template; it is translated where it is shown.
constexpr const char* N_(const char* text) {
    // Returns the text unchanged, so MOVE_HELP holds untranslated strings and help_text() runs _()
    // on them each time a box opens.
    return text;
}

// Each help box is titled by its field's label without the last character.
struct MoveHelp {
    const char* button_id;
    // Untranslated field label; "Accuracy:" yields the title "Accuracy".
    const char* label;
    // Untranslated help text, or null for the AI range row, whose text help_text() puts together
    // from two sentences.
    const char* text;
};

// build() throws if the template lacks any button listed here; a help button of the template that
// is not listed is left unconnected.
constexpr MoveHelp MOVE_HELP[] = {
    {"btn_help_accuracy", N_("Accuracy:"),
     N_("The percentage indicating the chances the move will succeed. 100 is perfect accuracy. Anything higher than "
        "100 is a never-miss move.")},
    {"btn_help_miss_accuracy", N_("Miss Accuracy:"),
     N_("Seems to be a second sort of accuracy check. A different message will be shown if this accuracy test fails.")},
    {"btn_help_number_chained_hits", N_("# of chained hits:"),
     N_("Possibly the number of times a move hits in a row.")},
    {"btn_help_settings_range", N_("Actual values:"),
     N_("These are the range settings that the game uses for processing the actual move.")},
    {"btn_help_settings_range_ai", N_("Values used for AI calculation:"), nullptr},
    {"btn_help_settings_range_ai_condition", N_("Required condition:"),
     N_("The Pokémon must be in this condition in order for this move to be used.")},
    {"btn_help_affected_by_magic_coat", N_("Affected by Magic Coat:"),
     N_("Whether the move is affected by magic coat.")},
    {"btn_help_is_snatchable", N_("Is Snatchable:"), N_("Whether the move is affected by snatch.")},
    {"btn_help_uses_mouth", N_("Uses Mouth:"), N_("Whether the move is disabled by the \"muzzled\" status.")},
    {"btn_help_ignores_taunted", N_("Ignores Taunted:"), N_("Whether the move can be used while taunted.")},
    {"btn_help_message_id", N_("Message ID:"),
     N_("Message ID offset that is displayed for the move. 0 uses the Text String 3860. Higher values select the "
        "strings after that (offsets).")},
    {"btn_help_ai_frozen_check", N_("AI - Don't use on Frozen:"),
     N_("Whether the AI with Status Checker can select this move when the target is frozen.")},
    {"btn_help_range_check_text", N_("Text String ID for Range Text:"),
     N_("Text string to display to describe the range of the move. 0 uses the Text String 10095/10097 (US/EU). Higher "
        "values select the strings after that (offsets).")},
};

}  // namespace

LxMovesItemsMovePage* LxMovesItemsMovePage::create(MovesItemsModule& module, const ItemData& item_data) {
    // A function-local static, so the template is loaded on the first call and reused by every
    // later page.
    static const LocalePatchedGtkTemplate page_template("widget/moves_items/move.ui");
    auto* page = page_template.instantiate<LxMovesItemsMovePage>(module, item_data);
    // The constructor does not throw for a failed build(); the failure it kept is passed on here
    // with the page.
    return built_or_thrown(page, page->construction_failure());
}

// move points into the module's record for this id, so every edit the form makes changes the
// module's data directly; the id is kept for marking the move and for the string lookups.
LxMovesItemsMovePage::LxMovesItemsMovePage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder_,
                                           MovesItemsModule& module_, const ItemData& item_data)
    : Gtk::Box(cobject),
      module(module_),
      move_id(item_data.as_int()),
      waza_p(module_.get_waza_p()),
      move(&module_.get_move(item_data.as_int())),
      strings(module_.get_project().get_string_provider()),
      builder(builder_) {
    // The game's texts and tables may fall short of this entry: the failure is kept for create().
    try {
        build();
    } catch (...) {
        failure = std::current_exception();
    }
}

void LxMovesItemsMovePage::build() {
    // The form comes first because fill() goes through it; its callback captures this, which holds
    // since the page owns the form through a unique_ptr.
    form = std::make_unique<FormRules>(builder, nullptr, [this] { module.mark_move_as_modified(move_id); });
    fill();
    for (const MoveHelp& help : MOVE_HELP) {
        auto* button = builder_get_assert<Gtk::Button>(builder, help.button_id);
        // A missing button is thrown as logic_error, which the constructor then keeps as the
        // page's failure.
        if (button == nullptr) {
            throw std::logic_error(std::string("The move page's template has no ") + help.button_id + ".");
        }
        // The handler captures only the id, a pointer into the static MOVE_HELP table that lives
        // as long as the program, and looks the help up again on every click.
        button->signal_clicked().connect([id = help.button_id] {
            const auto [title, text] = help_text(id);
            FormRules::show_help(title, text);
        });
    }
}

// Defined here, where FormRules is a complete type, since destroying the unique_ptr member needs
// it.
LxMovesItemsMovePage::~LxMovesItemsMovePage() = default;

void LxMovesItemsMovePage::fill() {
    [[maybe_unused]] auto guard = form->loading_guard();
    form->bind_language_slots(MOVE_TEXTS, *strings, static_cast<size_t>(move_id));

    auto* header = builder_get_assert<Gtk::Label>(builder, "label_id_name");
    // Unlike a missing help button, a missing header label is only skipped.
    if (header) {
        header->set_text(MovesItemsModule::entry_label(
            move_id, strings->get_value(StringType::MOVE_NAMES, static_cast<size_t>(move_id))));
    }

    form->fill_choice("cb_category", member_rows<lanternox_files::WazaMoveCategory>());
    ChoiceRows types;
    const auto type_names = strings->get_all(StringType::TYPE_NAMES);
    // Each type is named from the TYPE_NAMES strings at the index of its value; a value at or past
    // the end of that list gets an empty name instead of an out-of-range read.
    for (const auto& member : lanternox_files::members_of<lanternox_files::PokeType>()) {
        const auto at = static_cast<size_t>(member.value);
        types.emplace_back(member.value, at < type_names.size() ? type_names[at] : std::string());
    }
    form->fill_choice("cb_type", types);
    const auto targets = member_rows<lanternox_files::WazaMoveRangeTarget>();
    const auto ranges = member_rows<lanternox_files::WazaMoveRangeRange>();
    form->fill_choice("cb_settings_range_target", targets);
    form->fill_choice("cb_settings_range_range", ranges);
    form->fill_choice("cb_settings_range_ai_target", targets);
    form->fill_choice("cb_settings_range_ai_range", ranges);
    form->fill_choice("cb_settings_range_ai_condition", member_rows<lanternox_files::WazaMoveRangeCondition>());

    // bind gets an accessor that returns the record on each call, while fill reads the record once
    // now; the choice lists were filled above, before these values are set in them.
    auto record = [this]() -> WazaMove& { return *move; };
    form->bind<WazaMove>(MOVE_NUMBERS, record);
    form->bind<WazaMove>(MOVE_CHOICES, record);
    form->bind<WazaMove>(MOVE_SWITCHES, record);
    form->fill<WazaMove>(MOVE_NUMBERS, *move);
    form->fill<WazaMove>(MOVE_CHOICES, *move);
    form->fill<WazaMove>(MOVE_SWITCHES, *move);
}

// Finds the row of button_id by a linear scan of MOVE_HELP; a row without text gets the AI range
// explanation, two translated sentences joined, the second beginning with a line break.
std::pair<std::string, std::string> LxMovesItemsMovePage::help_text(std::string_view button_id) {
    for (const MoveHelp& help : MOVE_HELP) {
        if (button_id != help.button_id) continue;
        const std::string title = drop_last_character(_(help.label));
        if (help.text != nullptr) return {title, _(help.text)};
        return {title, _("When deciding what move to use, the AI will treat the move like it actually has the range "
                         "settings configured here.") +
                           _("\nDue to a bug, if the values are \"straight line\", \"In front; cuts corners\" or "
                             "\"Two tiles away; cuts corners\" are chosen here, the AI range is used as the ACTUAL "
                             "range of the move.")};
    }
    // Reached only for an id that no row of MOVE_HELP holds.
    throw std::invalid_argument("The move page has no help button " + std::string(button_id) + ".");
}

}  // namespace lanternox::moves_items
