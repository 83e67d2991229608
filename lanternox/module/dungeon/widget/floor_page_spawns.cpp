// The floor page's monster and trap spawn lists.
#include <gdkmm/pixbuf.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/switch.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <regex>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/tasks/main_loop.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/sprites/widget/list_icon_renderer.h"
#include "lanternox/module/dungeon/floor_spawns.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox/module/dungeon/widget/floor_page.h"
#include "lanternox/module/dungeon/widget/floor_page_detail.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/dungeon_bin/mappa_trap_type.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/md/md.h"

namespace lanternox::dungeon {

using lanternox_files::_;
namespace lf = lanternox_files;
namespace fd = floor_detail;

namespace {

// Columns of monster_spawns_store.
constexpr int MON_INDEX = 0;
constexpr int MON_ICON = 1;
constexpr int MON_NAME = 2;
constexpr int MON_LEVEL = 3;
// Weights are kept as text in the store; each chance column is derived text that set_chances
// rewrites from the weight column beside it, and the _MH pair repeats this for Monster House
// spawns.
constexpr int MON_CHANCE = 4;
constexpr int MON_WEIGHT = 5;
constexpr int MON_CHANCE_MH = 6;
constexpr int MON_WEIGHT_MH = 7;
// Columns of trap_spawns_store.
constexpr int TRAP_ID = 0;
constexpr int TRAP_NAME = 1;
constexpr int TRAP_CHANCE = 2;
constexpr int TRAP_WEIGHT = 3;
constexpr int TRAP_ICON = 4;

// Delay for the debounced full icon reload: reload_icon restarts a timer of this length on each
// call it can't serve directly, so a burst of sprite loads ends in one reload_icons_in_tree pass
// 500 ms after the last of them.
constexpr unsigned ICON_REFRESH_DELAY_MS = 500;

// Reads each row's weight text as a number, hands the whole list to spawn_chance_texts and writes
// the returned texts back row by row in the same order, so it expects exactly one text per weight.
// A row's chance depends on the whole list, which is why every weight edit or removal recalculates
// the entire column.
void set_chances(const Glib::RefPtr<Gtk::ListStore>& store, int weight_column, int chance_column) {
    std::vector<int64_t> weights;
    for (const auto& row : store->children()) weights.push_back(fd::number_in(fd::text_at(row, weight_column)));
    const auto texts = spawn_chance_texts(weights);
    size_t i = 0;
    for (const auto& row : store->children()) fd::set_text(row, chance_column, texts[i++]);
}

}  // namespace

// Looks up the page's spawn widgets and stores by builder id and keeps them in members for the
// handlers below; every connection is kept in `connections`. Each numeric edit handler is wrapped
// in catch_overflow with the same type it parses with: u16 for weights and the entity index, u8
// for levels.
void LxDungeonFloorPage::connect_spawn_handlers() {
    monster_spawns_tree = &builder_require<Gtk::TreeView>(builder, "monster_spawns_tree");
    monster_spawns_keep_synced_toggle = &builder_require<Gtk::Switch>(builder, "monster_spawns_keep_synced_toggle");
    kecleon_level_entry = &builder_require<Gtk::Entry>(builder, "kecleon_level_entry");
    switch_kecleon_gender = &builder_require<Gtk::Switch>(builder, "switch_kecleon_gender");
    label_kecleon_gender = &builder_require<Gtk::Label>(builder, "label_kecleon_gender");
    monster_spawns_store = builder_require<Gtk::ListStore>(builder, "monster_spawns_store");
    trap_spawns_store = builder_require<Gtk::ListStore>(builder, "trap_spawns_store");
    completion_monsters_store = builder_require<Gtk::ListStore>(builder, "completion_monsters_store");
    completion_monsters = builder_require<Gtk::EntryCompletion>(builder, "completion_monsters");

    // The entity column needs two signals: editing_started attaches the name completion to the
    // cell's entry, and edited reads the chosen monster back out of the text.
    auto* entity = builder_require<Gtk::CellRendererText>(builder, "cr_monster_spawns_entity").get();
    connections.push_back(entity->signal_edited().connect(
        catch_overflow<u16>([this](const Glib::ustring& path, const Glib::ustring& text) {
            on_cr_monster_spawns_entity_edited(path, text);
        })));
    connections.push_back(entity->signal_editing_started().connect(
        sigc::mem_fun(*this, &LxDungeonFloorPage::on_cr_monster_spawns_entity_editing_started)));
    connections.push_back(builder_require<Gtk::CellRendererText>(builder, "cr_monster_spawns_weight")
                              ->signal_edited()
                              .connect(catch_overflow<u16>([this](const Glib::ustring& path, const Glib::ustring& text) {
                                  on_cr_monster_spawns_weight_edited(path, text);
                              })));
    connections.push_back(builder_require<Gtk::CellRendererText>(builder, "cr_monster_spawns_weight_mh")
                              ->signal_edited()
                              .connect(catch_overflow<u16>([this](const Glib::ustring& path, const Glib::ustring& text) {
                                  on_cr_monster_spawns_weight_mh_edited(path, text);
                              })));
    connections.push_back(builder_require<Gtk::CellRendererText>(builder, "cr_monster_spawns_level")
                              ->signal_edited()
                              .connect(catch_overflow<u8>([this](const Glib::ustring& path, const Glib::ustring& text) {
                                  on_cr_monster_spawns_level_edited(path, text);
                              })));
    connections.push_back(builder_require<Gtk::CellRendererText>(builder, "cr_trap_spawns_weight")
                              ->signal_edited()
                              .connect(catch_overflow<u16>([this](const Glib::ustring& path, const Glib::ustring& text) {
                                  on_cr_trap_spawns_weight_edited(path, text);
                              })));
    connections.push_back(builder_require<Gtk::Button>(builder, "monster_spawns_add")
                              .signal_clicked()
                              .connect(sigc::mem_fun(*this, &LxDungeonFloorPage::on_monster_spawns_add_clicked)));
    connections.push_back(builder_require<Gtk::Button>(builder, "monster_spawns_remove")
                              .signal_clicked()
                              .connect(sigc::mem_fun(*this, &LxDungeonFloorPage::on_monster_spawns_remove_clicked)));
    // signal_changed fires on every keystroke, so each text that parses as a u8 is stored at once;
    // texts that don't parse are skipped.
    connections.push_back(kecleon_level_entry->signal_changed().connect(
        catch_overflow<u8>([this] { on_kecleon_level_entry_changed(); })));
    // Connected with after=false so the handler runs before the switch's default handler, which
    // then applies the new state because the handler returns false.
    connections.push_back(switch_kecleon_gender->signal_state_set().connect(
        sigc::mem_fun(*this, &LxDungeonFloorPage::on_switch_kecleon_gender_state_set), false));
    // Both help buttons share one handler and show the same text, which covers the monster and
    // trap tables together.
    for (const char* id : {"btn_help_monster_spawn_table", "btn_help_trap_spawn_table"}) {
        connections.push_back(builder_require<Gtk::Button>(builder, id).signal_clicked().connect(
            sigc::mem_fun(*this, &LxDungeonFloorPage::on_btn_help_spawn_tables_clicked)));
    }
}

// --- Filling ---------------------------------------------------------------------------------------

void LxDungeonFloorPage::init_monster_spawns() {
    // The name list is built first, since the rows and the completion both take their labels from
    // it.
    const auto md = module.get_monster_md();
    // Index 0 of the monster data gets no name, so it never appears in the completion and
    // on_cr_monster_spawns_entity_edited rejects it as not found.
    for (size_t i = 1; i < md->size(); ++i) {
        const int index = static_cast<int>(i);
        // The label ends in "(#n)" with the index; on_cr_monster_spawns_entity_edited reads the
        // index back out of exactly this suffix, so changing the format here also means changing
        // its regex.
        monster_names[index] = strings->get_value(StringType::POKEMON_NAMES, md->at(i).md_index_base()) + " (#" +
                               fd::three_digits(index) + ")";
    }
    for (const auto& [index, name] : monster_names) fd::set_text(*completion_monsters_store->append(), 0, name);

    // Relative weights are computed over the floor's whole stored list, Kecleon and dummy entries
    // included, so relative_main[i] and relative_mh[i] line up with entry->monsters[i] in the loop
    // below.
    std::vector<int64_t> stored_main;
    std::vector<int64_t> stored_mh;
    for (const auto& monster : entry->monsters) {
        stored_main.push_back(monster.main_spawn_weight);
        stored_mh.push_back(monster.monster_house_spawn_weight);
    }
    const auto relative_main = DungeonModule::calculate_relative_weights(stored_main);
    const auto relative_mh = DungeonModule::calculate_relative_weights(stored_mh);

    bool all_synced = true;
    for (size_t i = 0; i < entry->monsters.size(); ++i) {
        const auto& monster = entry->monsters[i];
        // Kecleon and the dummy entry get no row: the Kecleon has its own widgets below, and the
        // entity editor refuses both indices, so neither can enter the table.
        if (is_kecleon(monster.md_index) || monster.md_index == lf::DUMMY_MD_INDEX) continue;
        const auto name = monster_names.find(monster.md_index);
        // A floor naming an index without a name stops the whole fill with an error rather than
        // showing a row without a label.
        if (name == monster_names.end()) {
            throw lf::Error("The floor lists monster " + std::to_string(monster.md_index) +
                            ", which the monster data does not hold.");
        }
        // The row's position is taken before the append, so it is the new row's index; get_icon
        // carries it so a late-loading sprite finds this row again.
        const int row_number = static_cast<int>(monster_spawns_store->children().size());
        auto row = *monster_spawns_store->append();
        row.set_value(MON_INDEX, static_cast<int>(monster.md_index));
        fd::set_text(row, MON_NAME, name->second);
        fd::set_text(row, MON_LEVEL, std::to_string(monster.level));
        // Chances are left empty here; recalculate_monster_chances derives them from the weight
        // columns.
        fd::set_text(row, MON_CHANCE, "");
        fd::set_text(row, MON_WEIGHT, std::to_string(relative_main[i]));
        fd::set_text(row, MON_CHANCE_MH, "");
        fd::set_text(row, MON_WEIGHT_MH, std::to_string(relative_mh[i]));
        row.set_value(MON_ICON, get_icon(monster.md_index, row_number));
        // The sync toggle ends up on only if every listed row has equal main and Monster House
        // weights; skipped entries don't count, and a floor with no rows leaves it on.
        if (relative_main[i] != relative_mh[i]) all_synced = false;
    }
    monster_spawns_keep_synced_toggle->set_active(all_synced);
    // The Kecleon's widgets show the last Kecleon entry of the list; their handlers store back into
    // the first one.
    for (const auto& monster : entry->monsters) {
        if (!is_kecleon(monster.md_index)) continue;
        kecleon_level_entry->set_text(std::to_string(monster.level));
        // The switch is on for the second Kecleon index; on_switch_kecleon_gender_state_set maps
        // on and off back to the same two indices.
        switch_kecleon_gender->set_active(monster.md_index == KECLEON_MD_INDEX[1]);
    }
}

void LxDungeonFloorPage::init_trap_spawns() {
    // One row per stored trap weight: row i is trap id i and takes name i from the trap names, so
    // row order is trap id order.
    std::vector<int64_t> stored(entry->traps.weights.begin(), entry->traps.weights.end());
    const auto relative = DungeonModule::calculate_relative_weights(stored);
    // A new renderer on each fill, bound to the TRAP_ICON column of this store.
    trap_icon_renderer = std::make_unique<ListIconRenderer>(TRAP_ICON);
    // Cleared first so filling again does not add the traps a second time.
    trap_spawns_store->clear();
    for (size_t i = 0; i < relative.size(); ++i) {
        auto row = *trap_spawns_store->append();
        row.set_value(TRAP_ID, static_cast<int>(i));
        fd::set_text(row, TRAP_NAME, strings->get_value(StringType::TRAP_NAMES, i));
        fd::set_text(row, TRAP_CHANCE, "");
        fd::set_text(row, TRAP_WEIGHT, std::to_string(relative[i]));
        // The loader lambda captures the provider and the trap id by value, not the page.
        auto provider = sprites;
        const int trap = static_cast<int>(i);
        row.set_value(TRAP_ICON, trap_icon_renderer->load_icon(
                                     trap_spawns_store,
                                     [provider, trap](const AfterLoadCb& cb) { return provider->get_for_trap(trap, cb); },
                                     std::to_string(i), i));
    }
}

// Main and Monster House chances are derived separately, each from its own weight column over all
// rows.
void LxDungeonFloorPage::recalculate_monster_chances() {
    set_chances(monster_spawns_store, MON_WEIGHT, MON_CHANCE);
    set_chances(monster_spawns_store, MON_WEIGHT_MH, MON_CHANCE_MH);
}

void LxDungeonFloorPage::recalculate_trap_chances() {
    set_chances(trap_spawns_store, TRAP_WEIGHT, TRAP_CHANCE);
}

// --- Writing back ----------------------------------------------------------------------------------

void LxDungeonFloorPage::save_monster_spawn_rates() {
    // Rebuilds the floor's monster list from the table, one SpawnEntry per row in the order the
    // rows stand, and marks the page modified; every monster-list edit handler ends here, so the
    // entry follows the table after each edit.
    std::vector<SpawnEntry> rows;
    for (const auto& row : monster_spawns_store->children()) {
        int index = 0;
        row.get_value(MON_INDEX, index);
        rows.push_back(SpawnEntry{
            .entid = index,
            .level = u8::plain(fd::number_in(fd::text_at(row, MON_LEVEL))),
            .relative_weight_main = fd::number_in(fd::text_at(row, MON_WEIGHT)),
            .relative_weight_mh = fd::number_in(fd::text_at(row, MON_WEIGHT_MH)),
        });
    }
    // The rows never hold Kecleon or dummy entries, which the current list, passed alongside,
    // still does.
    entry->monsters = encode_monster_spawns(std::move(rows), entry->monsters);
    mark_as_modified();
}

void LxDungeonFloorPage::save_trap_spawn_rates() {
    std::vector<int64_t> relative;
    // Weights are read in row order, which stays trap id order since the trap table gets no rows
    // added or removed.
    for (const auto& row : trap_spawns_store->children()) relative.push_back(fd::number_in(fd::text_at(row, TRAP_WEIGHT)));
    entry->traps = encode_trap_spawns(relative);
    mark_as_modified();
}

// --- Monster list edits ----------------------------------------------------------------------------

void LxDungeonFloorPage::on_cr_monster_spawns_entity_edited(const Glib::ustring& path, const Glib::ustring& text) {
    // The greedy leading .* makes the last "(#digits)" in the text win: "A (#3) (#25)" gives 25.
    // Text without such a suffix, like a bare name, is ignored and the cell keeps its monster.
    static const std::regex pattern(R"(.*\(#(\d+)\).*)");
    std::smatch match;
    const std::string typed = text.raw();
    if (!std::regex_match(typed, match, pattern)) return;
    // A number that from_text does not accept becomes 0, which has no name and so ends in the
    // not-found error below.
    const int index = u16::from_text(match[1].str()).value_or(0);
    // These indices are refused here for the same reason init_monster_spawns leaves them out: they
    // never sit in the table.
    if (is_kecleon(index) || index == lf::DUMMY_MD_INDEX) {
        display_error(nullptr, _("You can not spawn Kecleons or the Decoy Pokémon."),
                      {.error_title = _("Lanternox: Invalid Pokémon"), .should_report = false});
        return;
    }
    const auto name = monster_names.find(index);
    if (name == monster_names.end()) {
        display_failure(std::make_exception_ptr(lf::UserValueError(_("No Pokémon with this ID found."))),
                        _("Lanternox: Invalid Pokémon"));
        return;
    }
    auto row = *monster_spawns_store->get_iter(path);
    fd::set_text(row, MON_NAME, name->second);
    row.set_value(MON_INDEX, index);
    // In this flat list store the path text is just the row number, for example "3", so stoi gives
    // the row get_icon should refill.
    row.set_value(MON_ICON, get_icon(index, std::stoi(path.raw())));
    // Only the monster changed, not a weight, so the chances need no recalculation before saving.
    save_monster_spawn_rates();
}

void LxDungeonFloorPage::on_cr_monster_spawns_entity_editing_started(Gtk::CellEditable* editable,
                                                                     const Glib::ustring&) {
    // Only an Entry editable can take the completion, which lists every named monster from
    // init_monster_spawns.
    if (auto* edit = dynamic_cast<Gtk::Entry*>(editable)) edit->set_completion(completion_monsters);
}

void LxDungeonFloorPage::on_cr_monster_spawns_weight_edited(const Glib::ustring& path, const Glib::ustring& text) {
    // Text that does not parse as a u16 is dropped and the cell keeps its old weight.
    const auto weight = u16::from_text(text.raw());
    if (!weight) return;
    auto row = *monster_spawns_store->get_iter(path);
    fd::set_text(row, MON_WEIGHT, std::to_string(*weight));
    // With the sync toggle on, the Monster House weight copies the main one: typing 40 sets both
    // columns to 40.
    if (monster_spawns_keep_synced_toggle->get_active()) fd::set_text(row, MON_WEIGHT_MH, std::to_string(*weight));
    recalculate_monster_chances();
    save_monster_spawn_rates();
}

void LxDungeonFloorPage::on_cr_monster_spawns_weight_mh_edited(const Glib::ustring& path, const Glib::ustring& text) {
    const auto weight = u16::from_text(text.raw());
    if (!weight) return;
    auto row = *monster_spawns_store->get_iter(path);
    fd::set_text(row, MON_WEIGHT_MH, std::to_string(*weight));
    // A Monster House weight that now differs from the main one turns syncing off, so later main
    // edits don't overwrite it; an equal one leaves the toggle as it is.
    if (fd::text_at(row, MON_WEIGHT) != fd::text_at(row, MON_WEIGHT_MH)) monster_spawns_keep_synced_toggle->set_active(false);
    recalculate_monster_chances();
    save_monster_spawn_rates();
}

void LxDungeonFloorPage::on_cr_monster_spawns_level_edited(const Glib::ustring& path, const Glib::ustring& text) {
    const auto level = u8::from_text(text.raw());
    if (!level) return;
    // A level leaves the weights alone, so there is nothing to recalculate.
    fd::set_text(*monster_spawns_store->get_iter(path), MON_LEVEL, std::to_string(*level));
    save_monster_spawn_rates();
}

void LxDungeonFloorPage::on_monster_spawns_add_clicked() {
    const int row_number = static_cast<int>(monster_spawns_store->children().size());
    auto row = *monster_spawns_store->append();
    // A new row starts as index 1 at level 1 with both weights 0; its chance cells are written as
    // "0%" directly instead of recalculating the column.
    row.set_value(MON_INDEX, 1);
    const auto name = monster_names.find(1);
    // If the monster data has no index 1, the name stays empty.
    fd::set_text(row, MON_NAME, name == monster_names.end() ? std::string() : name->second);
    fd::set_text(row, MON_LEVEL, "1");
    fd::set_text(row, MON_CHANCE, "0%");
    fd::set_text(row, MON_WEIGHT, "0");
    fd::set_text(row, MON_CHANCE_MH, "0%");
    fd::set_text(row, MON_WEIGHT_MH, "0");
    row.set_value(MON_ICON, get_icon(1, row_number));
    save_monster_spawn_rates();
}

void LxDungeonFloorPage::on_monster_spawns_remove_clicked() {
    // With nothing selected nothing is erased, yet the chances are recalculated and the list saved
    // all the same.
    if (auto selected = monster_spawns_tree->get_selection()->get_selected()) monster_spawns_store->erase(selected);
    recalculate_monster_chances();
    save_monster_spawn_rates();
}

void LxDungeonFloorPage::on_kecleon_level_entry_changed() {
    const auto level = u8::from_text(kecleon_level_entry->get_text().raw());
    if (!level) return;
    // The level goes straight to the first Kecleon entry of the floor's list, as the table holds
    // no Kecleon; without one nothing changes, but the page is still marked modified.
    const auto found = std::find_if(entry->monsters.begin(), entry->monsters.end(),
                                    [](const lf::MappaMonster& m) { return is_kecleon(m.md_index); });
    if (found != entry->monsters.end()) found->level = *level;
    mark_as_modified();
}

bool LxDungeonFloorPage::on_switch_kecleon_gender_state_set(bool state) {
    const auto found = std::find_if(entry->monsters.begin(), entry->monsters.end(),
                                    [](const lf::MappaMonster& m) { return is_kecleon(m.md_index); });
    // On picks the second Kecleon index, off the first, matching how init_monster_spawns set the
    // switch.
    if (found != entry->monsters.end()) found->md_index = static_cast<uint16_t>(KECLEON_MD_INDEX[state ? 1 : 0]);
    mark_as_modified();
    // The switch takes the new state itself.
    return false;
}

// --- Trap list edits -------------------------------------------------------------------------------

void LxDungeonFloorPage::on_cr_trap_spawns_weight_edited(const Glib::ustring& path, const Glib::ustring& text) {
    const auto weight = u16::from_text(text.raw());
    if (!weight) return;
    // Only the weight column changes; the whole chance column is recalculated since every chance
    // depends on all weights.
    fd::set_text(*trap_spawns_store->get_iter(path), TRAP_WEIGHT, std::to_string(*weight));
    recalculate_trap_chances();
    save_trap_spawn_rates();
}

void LxDungeonFloorPage::on_btn_help_spawn_tables_clicked() {
    help(_("Change the chances of Pokémon, traps or items spawning.\nThe spawn chance depends on the weight of an "
           "entry. The higher an entry's weight is, the more likely it is to spawn.\nPlease note for Pokémon, that "
           "weights for Pokémon that can not be spawned (eg. legendaries without having their items) will be added to "
           "the next Pokémon entry in the list when the game decides what to spawn.\nPlease note for items, that the "
           "game first decides what category to spawn for an item and then chooses an entry for that category.\nAll "
           "spawn entries are always saved to the game sorted by their (Pokémon, item, trap) ID.") +
         "\n\n" +
         _("If 'Use same spawn weights for Monster Houses' is checked, the same spawn weights are used for regular "
           "spawns and spawns in Monster Houses.\nIf it is not checked, you can edit these weights separately."));
}

// --- Monster icons ---------------------------------------------------------------------------------

Glib::RefPtr<Gdk::Pixbuf> LxDungeonFloorPage::get_icon(int md_index, int row) {
    // Whether the request came from reload_icons_in_tree is captured now, so the callback can tell
    // reload_icon which path to take even after loading has changed.
    const bool was_loading = loading;
    // A weak reference: the callback may fire after the page is gone, and then finds the pointer
    // expired or its flag false and does nothing.
    const std::weak_ptr<bool> page_alive = alive;
    const auto sprite = sprites->get_monster(md_index, 0, [this, page_alive, md_index, row, was_loading] {
        // Possibly on a loader thread: the page is looked at on the main loop only.
        post_to_main_loop([this, page_alive, md_index, row, was_loading] {
            const auto still_alive = page_alive.lock();
            if (!still_alive || !*still_alive) return;
            reload_icon(md_index, row, was_loading);
        });
    });
    // Without a surface the cell gets an empty pixbuf; the callback above is the route by which
    // the icon arrives later.
    if (!sprite.surface) return {};
    // The icon is cut to the smaller of the sprite's and the surface's sizes: a 32×32 sprite on a
    // 24×24 surface gives a 24×24 icon.
    const int width = std::min(sprite.width, sprite.surface->get_width());
    const int height = std::min(sprite.height, sprite.surface->get_height());
    if (width <= 0 || height <= 0) return {};
    // GDK un-premultiplies the surface's colours: half-transparent pixels keep their brightness.
    return Gdk::Pixbuf::create(Cairo::RefPtr<Cairo::Surface>(sprite.surface), 0, 0, width, height);
}

void LxDungeonFloorPage::reload_icon(int md_index, int row, bool was_loading) {
    // A load started outside a full reload, while none is running, writes just its own row;
    // otherwise it restarts the debounce timer and leaves the rows to reload_icons_in_tree.
    if (!loading && !was_loading) {
        // Rows may have been removed since the request, so the saved position is checked against
        // the store's size.
        if (row < 0 || static_cast<size_t>(row) >= monster_spawns_store->children().size()) return;
        auto iter = monster_spawns_store->children()[static_cast<size_t>(row)];
        int index = 0;
        iter->get_value(MON_INDEX, index);
        // The row shows another monster by now; its own load brings its icon.
        if (index != md_index) return;
        iter->set_value(MON_ICON, get_icon(md_index, row));
        return;
    }
    // Disconnecting first keeps at most one pending timer, so a burst of loads yields one full
    // pass.
    icon_refresh_timer.disconnect();
    icon_refresh_timer = main_loop_timeout(ICON_REFRESH_DELAY_MS, [this] { reload_icons_in_tree(); });
}

void LxDungeonFloorPage::reload_icons_in_tree() {
    // The timer that runs this is removed with the page.
    loading = true;
    // loading stays true through the pass, so every get_icon call here records was_loading and its
    // callback takes the timer route instead of writing rows one by one.
    int row_number = 0;
    for (const auto& row : monster_spawns_store->children()) {
        int index = 0;
        row.get_value(MON_INDEX, index);
        row.set_value(MON_ICON, get_icon(index, row_number++));
    }
    loading = false;
    // The timer handle is cleared once the pass is done.
    icon_refresh_timer = {};
}

}  // namespace lanternox::dungeon
