/*
 * Edits the starter choices. These are two tables of player and partner species, the default
 * player and partner species, the starting levels and the three default names. Entry and level
 * edits write to the module at once. A species cell edit updates its row, then rebuilds both id
 * lists from the two stores and writes both. Default names go into the string file of every
 * language. If that fails, the entry is reset to the stored name and the error is shown.
 */
#include "lanternox/module/lists/controller/starters_list_controller.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/entry.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treepath.h>

#include <algorithm>
#include <string>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/module/lists/controller/list_controller_support.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/module/lists/widget/store_rows.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/str/str.h"
#include "lanternox_files/str/str_handler.h"

namespace lanternox::lists {

using lanternox_files::_;

namespace {

// The name entries of "Default Team Names" entries 0, 1 and 2.
constexpr std::array<const char*, 3> DEFAULT_NAME_ENTRIES = {"default_player_name", "default_partner_name",
                                                             "default_team_name"};

// Sixteen natures. natures_and_genders pairs each one with both genders to label the player rows.
constexpr std::array<const char*, 16> NATURES = {"Hardy",  "Docile", "Brave",   "Jolly",  "Impish", "Naive",
                                                 "Timid",  "Hasty",  "Sassy",   "Calm",   "Relaxed", "Lonely",
                                                 "Quirky", "Quiet",  "Rash",    "Bold"};

// (row number, monster) of every row, by row number.
std::vector<uint16_t> monsters_by_row(const Glib::RefPtr<Gtk::ListStore>& store) {
    // The row number is read from the COL_ROW text and the monster from COL_MONSTER. std::stol
    // throws when the row text is not a number.
    std::vector<std::pair<long, uint16_t>> rows;
    for (const auto& row : store->children()) {
        Glib::ustring number;
        int monster = 0;
        row.get_value(StartersListController::COL_ROW, number);
        row.get_value(StartersListController::COL_MONSTER, monster);
        rows.emplace_back(std::stol(number.raw()), u16::plain(monster));
    }
    // Sorting by row number makes the result follow the rows' numbers, not the store's current
    // order. For example, rows numbered 2, 0, 1 give the monsters of rows 0, 1, 2. stable_sort
    // keeps store order for equal numbers.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint16_t> monsters;
    for (const auto& [number, monster] : rows) monsters.push_back(monster);
    return monsters;
}

}  // namespace

// The table is built once, on the first call. Nature i gives rows 2i (Male) and 2i+1 (Female). For
// example, index 5 is Brave, Female.
const std::array<std::pair<const char*, const char*>, 32>& StartersListController::natures_and_genders() {
    static const auto table = [] {
        std::array<std::pair<const char*, const char*>, 32> rows{};
        for (size_t i = 0; i < NATURES.size(); ++i) {
            rows[2 * i] = {NATURES[i], "Male"};
            rows[2 * i + 1] = {NATURES[i], "Female"};
        }
        return rows;
    }();
    return table;
}

StartersListController::StartersListController(ListsModule& module_, const ItemData& item_data_)
    : ListBaseController(module_, item_data_) {
    // The id lists and default ids are read once, when the controller is created, and from then on
    // are only changed by this controller's own writes.
    std::tie(players, partners) = lists.get_starter_ids();
    std::tie(default_player, default_partner) = lists.get_starter_default_ids();
    strings = lists.get_project().get_string_provider();
}

Gtk::Widget* StartersListController::get_view() {
    load_builder("starters_list.glade");
    list_store = object<Gtk::ListStore>("player_list_store");
    partner_store = object<Gtk::ListStore>("partner_list_store");
    // Each name entry shows DEFAULT_TEAM_NAMES entry 0, 1 or 2, in the order of
    // DEFAULT_NAME_ENTRIES.
    for (size_t entry = 0; entry < DEFAULT_NAME_ENTRIES.size(); ++entry) {
        widget<Gtk::Entry>(DEFAULT_NAME_ENTRIES[entry])->set_text(strings->get_value(StringType::DEFAULT_TEAM_NAMES, entry));
    }
    widget<Gtk::Entry>("player_start_level")->set_text(std::to_string(lists.get_starter_level_player()));
    widget<Gtk::Entry>("partner_start_level")->set_text(std::to_string(lists.get_starter_level_partner()));
    load();
    // The handlers run once with the unchanged values, which write nothing.
    widget<Gtk::Entry>("default_player_species")->set_text(display_name(default_player));
    widget<Gtk::Entry>("default_partner_species")->set_text(display_name(default_partner));
    return widget<Gtk::Box>("box");
}

void StartersListController::refresh_list() {
    list_store->clear();
    partner_store->clear();
    const auto& labels = natures_and_genders();
    for (size_t i = 0; i < players.size(); ++i) {
        // The labels repeat every 32 players. For example, player row 33 uses labels[1], Hardy,
        // Female. Partner rows get no nature or gender.
        const auto& [nature, gender] = labels[i % labels.size()];
        append_values(list_store, {text_value(std::to_string(i)), pixbuf_value(get_icon(players[i], i, false, list_store)),
                                   int_value(players[i]), text_value(display_name(players[i])), text_value(_(nature)),
                                   text_value(_(gender))});
    }
    for (size_t i = 0; i < partners.size(); ++i) {
        append_values(partner_store, {text_value(std::to_string(i)),
                                      pixbuf_value(get_icon(partners[i], i, false, partner_store)),
                                      int_value(partners[i]), text_value(display_name(partners[i]))});
    }
}

ListBaseController::HandlerTable StartersListController::handlers() {
    HandlerTable table = ListBaseController::handlers();
    // Builds a connector for an entry whose handler takes no arguments and reads the entry itself.
    // The handler is wrapped in catch_overflow with the given bounds and in reporting_failures.
    auto entry_changed = [this](auto method, long long min, long long max) {
        return on<Gtk::Entry>([this, method, min, max](Gtk::Entry& entry) {
            entry.signal_changed().connect(sigc::track_obj(
                reporting_failures(catch_overflow(min, max, [this, method] { (this->*method)(); })), *this));
        });
    };
    // Name entries pass their own current text and their DEFAULT_TEAM_NAMES index. Their failures
    // are handled inside on_default_name_changed rather than by reporting_failures.
    auto name_changed = [this](size_t index) {
        return on<Gtk::Entry>([this, index](Gtk::Entry& entry) {
            entry.signal_changed().connect(
                sigc::track_obj([this, index, &entry] { on_default_name_changed(index, entry.get_text()); }, *this));
        });
    };
    auto species_cell = [this](bool player_list) {
        return on<Gtk::CellRendererText>([this, player_list](Gtk::CellRendererText& cell) {
            cell.signal_edited().connect(sigc::track_obj(
                reporting_failures(
                    catch_overflow<u16>([this, player_list](const Glib::ustring& path, const Glib::ustring& text) {
                        on_species_edited(player_list, path, text);
                    })),
                *this));
        });
    };
    using C = StartersListController;
    table.insert(table.end(), {
        {"on_default_player_species_changed", entry_changed(&C::on_default_player_species_changed, u16::MIN, u16::MAX)},
        {"on_default_partner_species_changed", entry_changed(&C::on_default_partner_species_changed, u16::MIN, u16::MAX)},
        {"on_player_start_level_changed", entry_changed(&C::on_player_start_level_changed, u8::MIN, u8::MAX)},
        {"on_partner_start_level_changed", entry_changed(&C::on_partner_start_level_changed, u8::MIN, u8::MAX)},
        {"on_default_player_name_changed", name_changed(0)},
        {"on_default_partner_name_changed", name_changed(1)},
        {"on_default_team_name_changed", name_changed(2)},
        {"on_player_species_edited", species_cell(true)},
        {"on_partner_species_edited", species_cell(false)},
    });
    return table;
}

// Returns nothing when the entry holds no monster reference or names a monster that is not in
// monster_names, so half-typed text writes nothing.
std::optional<uint16_t> StartersListController::entry_monster(const char* entry_id) const {
    const std::optional<long long> index = monster_reference(widget<Gtk::Entry>(entry_id)->get_text().raw());
    if (!index) return std::nullopt;
    const uint16_t monster = u16::checked(*index);
    if (!monster_names().contains(monster)) return std::nullopt;
    return monster;
}

void StartersListController::on_default_player_species_changed() {
    const auto monster = entry_monster("default_player_species");
    // Typing the species that is already the default writes nothing. Both ids are always written
    // together.
    if (!monster || *monster == default_player) return;
    default_player = *monster;
    lists.set_starter_default_ids(default_player, default_partner);
}

void StartersListController::on_default_partner_species_changed() {
    const auto monster = entry_monster("default_partner_species");
    if (!monster || *monster == default_partner) return;
    default_partner = *monster;
    lists.set_starter_default_ids(default_player, default_partner);
}

void StartersListController::on_default_name_changed(size_t entry, const Glib::ustring& text) {
    // Resetting the entry below emits the changed signal again. This flag stops that call from
    // writing the restored text back.
    if (restoring_name) return;
    try {
        write_default_name(entry, text.raw());
    } catch (const std::exception&) {
        // The error is saved before the nested try, so the message shown is the original write
        // failure and not a later one.
        const std::exception_ptr error = std::current_exception();
        // The entry shows what the string files hold again, so page and files do not part.
        std::string stored;
        try {
            stored = strings->get_value(StringType::DEFAULT_TEAM_NAMES, entry);
        } catch (const std::exception&) {
            // A file without the name: the entry is emptied, as the page would show it.
        }
        // The flag is set only around set_text. Any later typing is handled normally again.
        restoring_name = true;
        widget<Gtk::Entry>(DEFAULT_NAME_ENTRIES.at(entry))->set_text(stored);
        restoring_name = false;
        display_failure(error, _("Error editing the string."));
    }
}

void StartersListController::write_default_name(size_t entry, const std::string& text) {
    // The text is checked against the ROM's string encoding before any language model is touched.
    lanternox_files::require_storable(text, lists.get_project().load_rom_data()->string_encoding);
    // Every language is checked before any is changed: all hold the new name, or none does.
    const size_t index = strings->get_index(StringType::DEFAULT_TEAM_NAMES, entry);
    std::vector<std::shared_ptr<lanternox_files::Str>> models;
    for (const auto& language : strings->get_languages()) {
        auto model = strings->get_model(language);
        // A language whose string file is too short aborts the write here, before any model has
        // changed.
        if (index >= model->strings.size()) {
            throw lanternox_files::Error("The string file of " + language.name + " has no default name " +
                                         std::to_string(entry) + ".");
        }
        models.push_back(std::move(model));
    }
    // The same text is written into every language's string model.
    for (const auto& model : models) model->strings[index] = text;
    lists.mark_str_as_modified();
}

void StartersListController::on_player_start_level_changed() {
    // Text that is not a u8 number is ignored and keeps the last stored level.
    const auto level = u8::from_text(widget<Gtk::Entry>("player_start_level")->get_text().raw());
    if (level) lists.set_starter_level_player(*level);
}

void StartersListController::on_partner_start_level_changed() {
    const auto level = u8::from_text(widget<Gtk::Entry>("partner_start_level")->get_text().raw());
    if (level) lists.set_starter_level_partner(*level);
}

void StartersListController::on_species_edited(bool player_list, const Glib::ustring& path, const Glib::ustring& text) {
    const std::optional<int> monster = checked_monster(text.raw());
    if (!monster) return;
    const Glib::RefPtr<Gtk::ListStore>& store = player_list ? list_store : partner_store;
    auto iter = store->get_iter(path);
    if (!iter) return;
    const auto position = static_cast<size_t>(Gtk::TreePath(path)[0]);
    // The label, monster and icon are set one after another. apply_lists then reads the monster
    // column back out of both stores.
    iter->set_value(COL_LABEL, Glib::ustring(display_name(*monster)));
    iter->set_value(COL_MONSTER, *monster);
    iter->set_value(COL_ICON, get_icon(*monster, position, false, store));
    apply_lists();
}

// Both lists are rebuilt and written, even when only one table was edited.
void StartersListController::apply_lists() {
    players = monsters_by_row(list_store);
    partners = monsters_by_row(partner_store);
    lists.set_starter_ids(players, partners);
}

}  // namespace lanternox::lists
