// The entry page's evolution box, its XML export and import, and the sprite-size check.
#include <fmt/format.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/stack.h>
#include <gtkmm/switch.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <map>
#include <regex>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/list_utils.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/monster/monster_exchange.h"
#include "lanternox/module/monster/widget/monster_page.h"
#include "lanternox_files/bin_pack/bin_pack.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/paths.h"
#include "lanternox_files/md/gender.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/monster/md_evo.h"
#include "lanternox_files/monster/sprite_size.h"
#include "lanternox_files/static_data/pmd2_data.h"

#include "base/atomic_file.h"

namespace lanternox::monster {

using lanternox_files::_;

namespace {

constexpr const char* EVO_SIZE_PATCH = "SpriteSizeInMonsterData";

// Columns of the evolution and children stores.
constexpr int SPECIES_INDEX = 0;
constexpr int SPECIES_LABEL = 1;

// Columns of the export tree.
constexpr int EXPORT_INDEX = 0;
constexpr int EXPORT_UNUSED = 1;
constexpr int EXPORT_IS_ENTRY = 2;
constexpr int EXPORT_ICON = 3;
constexpr int EXPORT_LABEL = 4;
constexpr int EXPORT_SELECTED = 5;
constexpr int EXPORT_INCONSISTENT = 6;

// The five bonus fields in the order of on_bonus_changed's index.
constexpr const char* BONUS_ENTRIES[] = {"entry_hp_bonus", "entry_atk_bonus", "entry_spatk_bonus", "entry_def_bonus",
                                         "entry_spdef_bonus"};

int16_t& bonus_of(lanternox_files::MdEvoStats& stats, size_t bonus) {
    switch (bonus) {
        case 0: return stats.hp_bonus;
        case 1: return stats.atk_bonus;
        case 2: return stats.spatk_bonus;
        case 3: return stats.def_bonus;
        default: return stats.spdef_bonus;
    }
}

std::shared_ptr<spdlog::logger> page_logger() {
    static auto log = get_logger("lanternox.module.monster.page");
    return log;
}

template <typename T>
T get(const Gtk::TreeModel::Row& row, int column) {
    T value{};
    row.get_value(column, value);
    return value;
}

}  // namespace

// --- Evolution lists -----------------------------------------------------------------------------

void LxMonsterMonsterPage::init_evolutions() {
    // The four views and stores are fetched before the early returns below, so they are set even
    // when the page shows no evolution data.
    evo_store = builder_get_assert<Gtk::ListStore>(builder, "evo_store");
    egg_store = builder_get_assert<Gtk::ListStore>(builder, "egg_store");
    evo_tree = builder_get_assert<Gtk::TreeView>(builder, "evo_tree");
    egg_tree = builder_get_assert<Gtk::TreeView>(builder, "egg_tree");
    auto* stack = builder_get_assert<Gtk::Stack>(builder, "evo_stack");
    // Without an evolution file, md_evo stays empty, and every handler below returns at its first
    // check.
    if (!module.has_md_evo()) {
        stack->set_visible_child("box_no_evo");
        return;
    }
    // Later code indexes evo_entries and evo_stats by item_id without bounds checks. That only
    // works because this check lets through just the entries both vectors hold.
    md_evo = module.get_md_evo();
    const auto index = static_cast<size_t>(item_id);
    if (index >= md_evo->evo_entries.size() || index >= md_evo->evo_stats.size()) {
        // Clearing md_evo here disables the handlers in the same way as a missing file. The button
        // and cell signals below are never connected for this page.
        md_evo.reset();
        builder_get_assert<Gtk::Label>(builder, "label_no_evo")
            ->set_text(_("The evolution file has no record for this entry."));
        stack->set_visible_child("box_no_evo");
        return;
    }
    stack->set_visible_child("box_evo");

    builder_get_assert<Gtk::Button>(builder, "btn_add_evo")->signal_clicked().connect([this] {
        on_btn_add_species(false);
    });
    builder_get_assert<Gtk::Button>(builder, "btn_add_egg")->signal_clicked().connect([this] {
        on_btn_add_species(true);
    });
    builder_get_assert<Gtk::Button>(builder, "btn_remove_evo")->signal_clicked().connect([this] {
        on_btn_remove_species(false);
    });
    builder_get_assert<Gtk::Button>(builder, "btn_remove_egg")->signal_clicked().connect([this] {
        on_btn_remove_species(true);
    });
    // The same wiring is done for the evolution column (children false) and the egg column
    // (children true). Each edit is routed back with the flag that picks its store.
    for (const bool children : {false, true}) {
        auto cell = builder_get_assert<Gtk::CellRendererText>(builder, children ? "egg_species" : "evo_species");
        if (!cell) throw std::logic_error("The monster page template lacks a species cell.");
        cell->signal_edited().connect([this, children](const Glib::ustring& path, const Glib::ustring& text) {
            on_species_edited(children, path, text);
        });
        // Editing a species cell attaches the entity completion to its entry. Finished text then
        // arrives in on_species_edited as something like "Name (#0025)".
        cell->signal_editing_started().connect(sigc::mem_fun(*this, &LxMonsterMonsterPage::on_cr_entity_editing_started));
    }
    // Each bonus entry passes its position in BONUS_ENTRIES as the index that on_bonus_changed
    // hands to bonus_of.
    for (size_t bonus = 0; bonus < std::size(BONUS_ENTRIES); ++bonus) {
        builder_get_assert<Gtk::Entry>(builder, BONUS_ENTRIES[bonus])
            ->signal_changed()
            .connect(catch_overflow<i16>([this, bonus] { on_bonus_changed(bonus); }));
    }
    fill_evo_lists();
}

std::string LxMonsterMonsterPage::species_label(int64_t md_index) const {
    auto found = entity_names.find(static_cast<size_t>(md_index));
    if (md_index > 0 && found != entity_names.end()) return found->second;
    return fmt::format("??? (#{:04})", md_index);
}

// Rebuilds both stores and the five bonus entries from the record, so the widgets mirror md_evo
// for this item_id.
void LxMonsterMonsterPage::fill_evo_lists() {
    if (!md_evo) return;
    const auto& record = md_evo->evo_entries[static_cast<size_t>(item_id)];
    // Each pair couples a store with the record list it shows. The loop fills evolutions and then
    // eggs in the same way.
    for (auto [store, list] : {std::pair{evo_store, &record.evos}, std::pair{egg_store, &record.eggs}}) {
        store->clear();
        for (uint16_t index : *list) {
            auto row = *store->append();
            row.set_value(SPECIES_INDEX, static_cast<int>(index));
            row.set_value(SPECIES_LABEL, Glib::ustring(species_label(index)));
        }
    }
    auto& stats = md_evo->evo_stats[static_cast<size_t>(item_id)];
    // Setting each entry's text fires on_bonus_changed. That handler writes the same value back
    // and marks the record modified only when loading is false.
    for (size_t bonus = 0; bonus < std::size(BONUS_ENTRIES); ++bonus) {
        builder_get_assert<Gtk::Entry>(builder, BONUS_ENTRIES[bonus])
            ->set_text(std::to_string(bonus_of(stats, bonus)));
    }
}

// The inverse of fill_evo_lists: the stores are the source of truth after a user edit. Each list
// is replaced, in row order, by the stores' species indices.
void LxMonsterMonsterPage::rewrite_evo_lists() {
    if (!md_evo) return;
    auto& record = md_evo->evo_entries[static_cast<size_t>(item_id)];
    for (auto [store, list] : {std::pair{evo_store, &record.evos}, std::pair{egg_store, &record.eggs}}) {
        list->clear();
        // Each row's int column is narrowed to uint16_t, the element type the record lists take.
        for (const auto& row : store->children()) list->push_back(static_cast<uint16_t>(get<int>(row, SPECIES_INDEX)));
    }
    if (!loading) module.mark_md_evo_as_modified(static_cast<size_t>(item_id));
}

void LxMonsterMonsterPage::on_btn_add_species(bool children) {
    if (!md_evo) return;
    const auto& record = md_evo->evo_entries[static_cast<size_t>(item_id)];
    // MAX_EVOS caps the evolution list and MAX_EGGS the egg list. A full list shows an error that
    // is not offered for reporting and adds no row.
    if (!children && record.evos.size() >= lanternox_files::MAX_EVOS) {
        display_error(nullptr,
                      fmt::format(fmt::runtime(_("A pokémon can't evolve into more than {MAX_EVOS} evolutions.")),
                                  fmt::arg("MAX_EVOS", lanternox_files::MAX_EVOS)),
                      {.error_title = _("Too much evolutions."), .should_report = false});
        return;
    }
    if (children && record.eggs.size() >= lanternox_files::MAX_EGGS) {
        display_error(nullptr,
                      fmt::format(fmt::runtime(_("A pokémon can't have more than {MAX_EGGS} children.")),
                                  fmt::arg("MAX_EGGS", lanternox_files::MAX_EGGS)),
                      {.error_title = _("Too much children."), .should_report = false});
        return;
    }
    auto row = *(children ? egg_store : evo_store)->append();
    // New rows start at species 1, the lowest index species_label can name, until the user edits
    // the cell.
    row.set_value(SPECIES_INDEX, 1);
    row.set_value(SPECIES_LABEL, Glib::ustring(species_label(1)));
    // The record is rewritten at once, so the new row counts toward the limit on the next click.
    rewrite_evo_lists();
}

void LxMonsterMonsterPage::on_btn_remove_species(bool children) {
    if (!md_evo) return;
    auto* tree = children ? egg_tree : evo_tree;
    auto store = children ? egg_store : evo_store;
    auto paths = tree->get_selection()->get_selected_rows();
    // The highest row first, so the rows still to delete keep their paths.
    std::sort(paths.begin(), paths.end(), [](const Gtk::TreePath& a, const Gtk::TreePath& b) { return b < a; });
    for (const auto& path : paths) {
        if (auto it = store->get_iter(path)) store->erase(it);
    }
    rewrite_evo_lists();
    // The refill rebuilds the rows from the rewritten record, which also refreshes every label.
    fill_evo_lists();
}

void LxMonsterMonsterPage::on_species_edited(bool children, const Glib::ustring& path, const Glib::ustring& text) {
    if (!md_evo) return;
    // Only digits are accepted, so a negative "(#-1)" never matches. When several groups appear,
    // the loop keeps the last one.
    static const std::regex group(R"(\(#([0-9]+)\))");
    const std::string raw = text.raw();
    std::optional<std::string> digits;
    for (auto it = std::sregex_iterator(raw.begin(), raw.end(), group); it != std::sregex_iterator(); ++it) {
        digits = (*it)[1].str();
    }
    // At most nine digits keeps std::stoul from throwing out_of_range. Text with no group, or an
    // index missing from entity_names, leaves the row as it was.
    if (!digits || digits->size() > 9) return;
    const auto index = static_cast<size_t>(std::stoul(*digits));
    auto found = entity_names.find(index);
    if (found == entity_names.end()) return;
    auto store = children ? egg_store : evo_store;
    auto it = store->get_iter(path);
    if (!it) return;
    // "Name (#0004)" gives the digits "0004" and index 4. The row then stores 4 and the name from
    // entity_names, not the typed text.
    it->set_value(SPECIES_INDEX, static_cast<int>(index));
    it->set_value(SPECIES_LABEL, Glib::ustring(found->second));
    rewrite_evo_lists();
}

void LxMonsterMonsterPage::on_cr_entity_editing_started(Gtk::CellEditable* editable, const Glib::ustring&) {
    // Only text entries can take a completion. Any other editor is left without one.
    auto* editor = dynamic_cast<Gtk::Entry*>(editable);
    if (editor == nullptr) return;
    auto completion = builder_get_assert<Gtk::EntryCompletion>(builder, "completion_entities");
    if (completion) editor->set_completion(completion);
}

void LxMonsterMonsterPage::on_bonus_changed(size_t bonus) {
    if (!md_evo) return;
    // Text that i16::from_text rejects leaves the stored bonus unchanged.
    const auto value = i16::from_text(text_of(BONUS_ENTRIES[bonus]));
    if (!value) return;
    // bonus_of maps the index to the field: 0 is hp and 4 is spdef. Any higher index also lands on
    // spdef.
    bonus_of(md_evo->evo_stats[static_cast<size_t>(item_id)], bonus) = *value;
    if (!loading) module.mark_md_evo_as_modified(static_cast<size_t>(item_id));
}

// --- XML export ------------------------------------------------------------------------------------

void LxMonsterMonsterPage::fill_export_store() {
    // Rebuilt on every export, so the tree reflects the current entries and starts with every row
    // unselected.
    export_store->clear();
    const auto& md = *module.monster_md;
    std::vector<int64_t> order;
    // The map gathers the entries per grouping value, while order keeps the first-seen order the
    // map would otherwise sort away. Grouping values 3, 1, 3 give group 3 first, with two
    // children, then group 1.
    std::map<int64_t, std::vector<const lanternox_files::MdEntry*>> groups;
    for (size_t i = 0; i < md.size(); ++i) {
        const auto& e = md.at(i);
        const int64_t value = module.grouping_value(e);
        auto [at, added] = groups.try_emplace(value);
        if (added) order.push_back(value);
        at->second.push_back(&e);
    }
    const auto names = strings->get_all(StringType::POKEMON_NAMES);
    for (int64_t value : order) {
        const auto at = static_cast<size_t>(value);
        // Values outside the POKEMON_NAMES list, including negative ones, fall back to name_at.
        const std::string name = value >= 0 && at < names.size() ? names[at] : name_at(at);
        const ItemTreeEntry group_entry = module.generate_group_entry(value, name);
        auto group = *export_store->append();
        // Group rows carry index -1 and are not entries, so the selection walk in
        // on_btn_export_clicked never picks them up.
        group.set_value(EXPORT_INDEX, -1);
        group.set_value(EXPORT_UNUSED, -1);
        group.set_value(EXPORT_IS_ENTRY, false);
        group.set_value(EXPORT_ICON, Glib::ustring(group_entry.icon));
        group.set_value(EXPORT_LABEL, Glib::ustring(group_entry.name));
        group.set_value(EXPORT_SELECTED, false);
        group.set_value(EXPORT_INCONSISTENT, false);
        for (const auto* e : groups[value]) {
            const ItemTreeEntry entry_entry =
                module.generate_form_entry(e->md_index, static_cast<lanternox_files::Gender>(e->gender));
            auto child = *export_store->append(group.children());
            // Child rows store the entry's md_index, which the export later passes to
            // import_from_xml as the target.
            child.set_value(EXPORT_INDEX, static_cast<int>(e->md_index));
            child.set_value(EXPORT_UNUSED, -1);
            child.set_value(EXPORT_IS_ENTRY, true);
            child.set_value(EXPORT_ICON, Glib::ustring(entry_entry.icon));
            child.set_value(EXPORT_LABEL, Glib::ustring(entry_entry.name));
            child.set_value(EXPORT_SELECTED, false);
            child.set_value(EXPORT_INCONSISTENT, false);
        }
    }
}

void LxMonsterMonsterPage::on_btn_export_clicked() {
    Gtk::Dialog& dialog = *export_dialog_widget;
    dialog.resize(640, 560);
    if (Gtk::Window* main = main_window_or_null()) {
        dialog.set_attached_to(*main);
        dialog.set_transient_for(*main);
    }
    fill_export_store();

    MonsterExportData data = module.get_export_data(entry);
    // Comparing addresses tells whether this page's entry is the data's first form. If not, it is
    // taken as the second, and the "current" and "other" switches swap roles below.
    const bool page_is_first = data.md_gender1 == &entry;
    // On an expanded page, the second form and its portraits, personality and idle animation are
    // dropped from the export.
    if (expanded) {
        data.md_gender2 = nullptr;
        data.portraits2.reset();
        data.personality2.reset();
        data.idle_anim2.reset();
    }
    auto sw = [this](const char* id) { return builder_get_assert<Gtk::Switch>(builder, id); };
    // Each switch whose part is missing is forced off and locked, so it can't add an absent part.
    auto disable = [&](const char* id, bool missing) {
        if (!missing) return;
        sw(id)->set_active(false);
        sw(id)->set_sensitive(false);
    };
    const bool has_own_portraits = page_is_first ? data.portraits.has_value() : data.portraits2.has_value();
    const bool has_other_portraits = page_is_first ? data.portraits2.has_value() : data.portraits.has_value();
    disable("export_type_other_gender", data.md_gender2 == nullptr);
    disable("export_type_stats", data.stats == nullptr);
    disable("export_type_moveset1", data.moveset == nullptr);
    disable("export_type_moveset2", data.moveset2 == nullptr);
    disable("export_type_portraits_current_gender", !has_own_portraits);
    disable("export_type_portraits_other_gender", !has_other_portraits);

    // Any response other than Apply, including closing the dialog, ends the export with nothing
    // written or copied.
    const int response = dialog.run();
    dialog.hide();
    if (response != Gtk::RESPONSE_APPLY) return;

    // The page's own form and the other one, as first and second form of the data.
    auto on = [&](const char* id) { return sw(id)->get_active(); };
    const bool keep_own = on("export_type_current_gender");
    const bool keep_other = on("export_type_other_gender");
    const bool keep_first = page_is_first ? keep_own : keep_other;
    const bool keep_second = page_is_first ? keep_other : keep_own;
    // A cleared form pointer leaves that form out of the XML. For example, on the second-form page
    // with only "current" on, md_gender1 is cleared and md_gender2 kept.
    if (!keep_first) data.md_gender1 = nullptr;
    if (!keep_second) data.md_gender2 = nullptr;
    const bool keep_own_portraits = on("export_type_portraits_current_gender");
    const bool keep_other_portraits = on("export_type_portraits_other_gender");
    if (!(page_is_first ? keep_own_portraits : keep_other_portraits)) data.portraits.reset();
    if (!(page_is_first ? keep_other_portraits : keep_own_portraits)) data.portraits2.reset();
    if (!on("export_type_names")) data.names.clear();
    if (!on("export_type_stats")) data.stats.reset();
    if (!on("export_type_moveset1")) data.moveset = nullptr;
    if (!on("export_type_moveset2")) data.moveset2 = nullptr;

    // parts() is built after the switches have trimmed data. Its names pointer is also cleared
    // when names are off, so they stay out of the XML.
    auto parts = data.parts();
    if (!on("export_type_names")) parts.names = nullptr;
    const std::string game_version = module.get_project().load_rom_data()->game_version;
    const pugi::xml_document document = lanternox_files::monster_xml_export(game_version, parts);
    const pugi::xml_node root = document.document_element();

    // Writing a file is optional. The selection walk below still copies the XML into the chosen
    // entries either way.
    if (on("export_file_switch")) {
        const auto chosen = choose_path({.title = _("Export Pokémon as..."),
                                         .action = ChooseAction::SAVE,
                                         .filters = {add_dialog_xml_filter},
                                         .parent = main_window_or_null(),
                                         .accept_label = _("_Save"),
                                         .cancel_label = _("_Cancel")});
        // Cancelling the save dialog stops the whole export, including the copy to other entries.
        if (!chosen) {
            LanternoxMessageDialog cancelled(main_window_or_null(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_WARNING,
                                             Gtk::BUTTONS_OK, "Export was canceled.");
            cancelled.set_position(Gtk::WIN_POS_CENTER);
            cancelled.run();
            return;
        }
        try {
            lxbase::write_file_atomically(lanternox_files::add_extension_if_missing(chosen->string(), "xml"),
                                          std::string_view(lanternox_files::prettify(root)));
        } catch (...) {
            // Nothing is copied to other monsters after a failed write either.
            display_failure(std::current_exception(), _("Error exporting the Pokémon."));
            return;
        }
    }

    std::vector<size_t> selected;
    // The walk recurses into every row's children, so entry rows under group rows are found. Only
    // rows that are both entries and ticked are collected.
    std::function<void(const Gtk::TreeNodeChildren&)> walk = [&](const Gtk::TreeNodeChildren& rows) {
        for (const auto& row : rows) {
            if (get<bool>(row, EXPORT_IS_ENTRY) && get<bool>(row, EXPORT_SELECTED)) {
                selected.push_back(static_cast<size_t>(get<int>(row, EXPORT_INDEX)));
            }
            walk(row.children());
        }
    };
    walk(export_store->children());
    // With nothing ticked, the export ends after the optional file write.
    if (selected.empty()) return;
    try {
        // The exported root is imported into every selected entry, which copies this page's data
        // onto them.
        module.import_from_xml(selected, root);
    } catch (...) {
        display_failure(std::current_exception(), _("Error copying the Pokémon."));
    }
}

void LxMonsterMonsterPage::on_cr_export_selected_toggled(const Glib::ustring& path) {
    // The tick is toggled through the shared tree-check helper, using the selected and
    // inconsistent columns of the export tree.
    toggle_tree_check(export_store, path, EXPORT_SELECTED, EXPORT_INCONSISTENT);
}

// --- XML import ------------------------------------------------------------------------------------

void LxMonsterMonsterPage::on_btn_import_clicked() {
    const auto chosen = choose_path({.title = _("Import Pokémon from..."),
                                     .action = ChooseAction::OPEN,
                                     .filters = {add_dialog_xml_filter},
                                     .parent = main_window_or_null(),
                                     .accept_label = _("_Open"),
                                     .cancel_label = _("_Cancel")});
    // Cancelling the file dialog changes nothing.
    if (!chosen) return;
    // The view is reloaded only when the import succeeded, so the fields show the imported values.
    if (import_xml_file(chosen->string())) reload_shown_view();
}

bool LxMonsterMonsterPage::import_xml_file(const std::string& chosen) {
    try {
        pugi::xml_document document;
        const pugi::xml_parse_result parsed = document.load_file(chosen.c_str());
        // A parse failure is turned into a FormatError naming the file and pugixml's description.
        // It then reaches the same error display as import errors.
        if (!parsed) {
            throw lanternox_files::FormatError("XML",
                                               fmt::format("{} is no XML document: {}", chosen, parsed.description()));
        }
        // Only this page's entry is the target. The XML root element is handed over as it is.
        module.import_from_xml({static_cast<size_t>(item_id)}, document.document_element());
    } catch (...) {
        display_failure(std::current_exception(), _("Error importing the Pokémon."));
        return false;
    }
    return true;
}

// --- Sprite-size check -----------------------------------------------------------------------------

std::string LxMonsterMonsterPage::sprite_size_warning(const std::vector<lanternox_files::SpriteSizeChange>& changes) {
    std::string text = _("The sprite size of this Pokémon was not consistent for this Pokémon's assigned sprite.\n"
                         "Lanternox automatically corrected it.");
    for (const auto& change : changes) {
        // One line per corrected field, for example "body_size: 1 → 2".
        text += fmt::format("\n{}: {} → {}", change.field, change.old_value, change.new_value);
    }
    return text;
}

void LxMonsterMonsterPage::check_sprite_size(bool show_warning) {
    std::vector<lanternox_files::SpriteSizeChange> changes;
    std::vector<lanternox_files::MonsterSpriteDataEntry> rows;
    try {
        // Both forms are looked up by the entry's grouping value, which serves as the index here.
        auto [form1, form2] = module.get_entry_both(static_cast<size_t>(module.grouping_value(entry)));
        rows = module.get_pokemon_sprite_data_table();
        // With the patch applied, sizes live in the monster data (body_size, unk17, unk18).
        // Otherwise they live in the sprite data table rows.
        const bool in_monster_data = module.get_project().is_patch_applied(EVO_SIZE_PATCH);
        auto monster_pack = module.monster_bin->enter();
        auto attack_pack = module.m_attack_bin->enter();
        changes = lanternox_files::check_and_correct_monster_sprite_size(entry, *form1, form2, *monster_pack,
                                                                         *attack_pack, rows, in_monster_data);
        // When nothing was corrected, the check ends here, with no warning and no modification
        // mark.
        if (changes.empty()) return;
        const bool was_loading = loading;
        // Setting loading while the entries are rewritten keeps their change handlers from marking
        // the entry modified or re-running this check. The earlier value is restored afterwards.
        loading = true;
        builder_get_assert<Gtk::Entry>(builder, "entry_body_size")->set_text(std::to_string(entry.body_size));
        if (in_monster_data) {
            builder_get_assert<Gtk::Entry>(builder, "entry_unk17")->set_text(std::to_string(entry.unk17));
            builder_get_assert<Gtk::Entry>(builder, "entry_unk18")->set_text(std::to_string(entry.unk18));
        }
        loading = was_loading;
        // Without the patch, the corrections are in the table rows, which are written back to the
        // module.
        if (!in_monster_data) module.set_pokemon_sprite_data_table(rows);
    } catch (const std::exception& e) {
        // Any failure is only logged. No dialog is shown and the entry is not marked modified.
        page_logger()->error("Failed to check Pokémon sprite size. {}", e.what());
        return;
    }
    if (show_warning) {
        LanternoxMessageDialog warning(main_window_or_null(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_WARNING,
                                       Gtk::BUTTONS_OK, sprite_size_warning(changes));
        warning.set_position(Gtk::WIN_POS_CENTER);
        warning.run();
    }
    // Only reached when something was corrected, whether or not the warning was shown.
    module.mark_md_as_modified(static_cast<size_t>(item_id));
}

}  // namespace lanternox::monster
