/*
 * Shows and edits the fixed-room entity tables in a notebook with one tab each for entities,
 * tiles, items, monsters and stats. build() loads the five tables and name maps from the module,
 * fills the entity tab, fills the choice stores that never change and connects every cell
 * renderer. The other tabs are refilled from the in-memory tables each time they are switched to,
 * so an edit on one tab shows on the next. Every edit handler maps the tree path to a table index
 * through the row's first column, changes the table and the row, then writes all tables back
 * through save(). Combo cell changes are copied and applied at the next idle turn.
 */
#include "lanternox/module/dungeon/widget/fixed_rooms_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/treeview.h>

#include <cstdio>
#include <regex>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/tasks/glib_async.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/dungeon_bin/mappa_trap_type.h"
#include "lanternox_files/fixed_room/tile_rule_type.h"
#include "lanternox_files/md/gender.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/md/md_handler.h"

namespace lanternox::dungeon {

using lanternox_files::_;
namespace lf = lanternox_files;

// A request to select one entity row on the next page built; build() reads it once and resets it
// before using it, so only that page honours it.
std::optional<int> LxDungeonFixedRoomsPage::focus_entity_on_open;

namespace {

// Tabs of nb_sl.
constexpr guint TAB_ENTITIES = 0;
constexpr guint TAB_TILES = 1;
constexpr guint TAB_ITEMS = 2;
constexpr guint TAB_MONSTERS = 3;
// on_nb_sl_switch_page refills the stats tab in its default branch, so any page number past
// TAB_MONSTERS is handled as this tab.
constexpr guint TAB_STATS = 4;

// Columns of the stores, as the template declares them.
constexpr int COL_CHOICE_ID = 0;
// Every choice store keeps the int id in column 0 and the label in column 1; connect_combo reads
// both back from the chosen row.
constexpr int COL_CHOICE_LABEL = 1;
// Entity rows keep the entity index as text in column 0, the three id labels in columns 1 to 3 and
// their descriptions in columns 4 to 6.
constexpr int COL_ENT_TILE = 1;
constexpr int COL_ENT_ITEM = 2;
constexpr int COL_ENT_MONSTER = 3;
constexpr int COL_ENT_TILE_DESC = 4;
constexpr int COL_ENT_ITEM_DESC = 5;
constexpr int COL_ENT_MONSTER_DESC = 6;
constexpr int COL_TILE_TRAP = 1;
// Eight bool columns each: trap bits take columns 2 to 9, the room id column 10 and the flag bits
// columns 11 to 18.
constexpr int COL_TILE_TRAP_BITS = 2;
constexpr int COL_TILE_ROOM_ID = 10;
constexpr int COL_TILE_FLAG_BITS = 11;
constexpr int COL_ITEM_ID = 1;
constexpr int COL_ITEM_NAME = 2;
constexpr int COL_ITEM_QUANTITY = 3;
constexpr int COL_MON_MD_IDX = 1;
constexpr int COL_MON_NAME = 2;
constexpr int COL_MON_TYPE_ID = 3;
constexpr int COL_MON_TYPE = 4;
constexpr int COL_MON_STATS_ID = 5;
constexpr int COL_MON_STATS = 6;
// Decides whether "go to stats" does anything for the selected monster row.
constexpr int COL_MON_HAS_STATS = 7;

const std::string POKEMON = "Pokémon";

// Example: padded('#', 42) gives "(#0042)"; longer indexes print in full. parse_name_index reads
// the number back out of this tag.
std::string padded(char mark, long long index) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "(%c%04lld)", mark, index);
    return buffer;
}

// Wraps the text in a Glib::ustring so it fills a string column of the store.
void set_text(const Gtk::TreeModel::iterator& row, int column, const std::string& text) {
    row->set_value(column, Glib::ustring(text));
}

// Casts the raw spawn kind to the enum, so every value from 0 to 255 can be asked about.
bool uses_stats(int kind) {
    return lf::monster_spawn_type_uses_stats(static_cast<lf::MonsterSpawnType>(kind));
}

}  // namespace

// The template is loaded once for all pages; each call instantiates a new page and passes it, with
// any error its constructor caught, to built_or_thrown.
LxDungeonFixedRoomsPage* LxDungeonFixedRoomsPage::create(DungeonModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/dungeon/fixed_rooms.ui");
    auto* page = page_template.instantiate<LxDungeonFixedRoomsPage>(module, item_data);
    return built_or_thrown(page, page->construction_error);
}

LxDungeonFixedRoomsPage::LxDungeonFixedRoomsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                                 DungeonModule& module_, const ItemData&)
    : Gtk::Box(cobject), module(module_) {
    // Any exception from build() is kept in construction_error instead of escaping the constructor
    // that the template instantiation runs.
    try {
        build(builder);
    } catch (...) {
        construction_error = std::current_exception();
    }
}

void LxDungeonFixedRoomsPage::build(const Glib::RefPtr<Gtk::Builder>& builder) {
    nb_sl = builder_get_assert<Gtk::Notebook>(builder, "nb_sl");
    tree_entities = builder_get_assert<Gtk::TreeView>(builder, "tree_entities");
    tree_tiles = builder_get_assert<Gtk::TreeView>(builder, "tree_tiles");
    tree_items = builder_get_assert<Gtk::TreeView>(builder, "tree_items");
    tree_monsters = builder_get_assert<Gtk::TreeView>(builder, "tree_monsters");
    tree_stats = builder_get_assert<Gtk::TreeView>(builder, "tree_stats");
    model_entities = builder_require<Gtk::ListStore>(builder, "model_entities");
    model_entities_tiles = builder_require<Gtk::ListStore>(builder, "model_entities_tiles");
    model_entities_items = builder_require<Gtk::ListStore>(builder, "model_entities_items");
    model_entities_monsters = builder_require<Gtk::ListStore>(builder, "model_entities_monsters");
    model_tiles = builder_require<Gtk::ListStore>(builder, "model_tiles");
    model_tiles_traps = builder_require<Gtk::ListStore>(builder, "model_tiles_traps");
    model_items = builder_require<Gtk::ListStore>(builder, "model_items");
    store_completion_items = builder_require<Gtk::ListStore>(builder, "store_completion_items");
    model_monsters = builder_require<Gtk::ListStore>(builder, "model_monsters");
    model_monsters_type = builder_require<Gtk::ListStore>(builder, "model_monsters_type");
    model_monsters_stats = builder_require<Gtk::ListStore>(builder, "model_monsters_stats");
    store_completion_monsters = builder_require<Gtk::ListStore>(builder, "store_completion_monsters");
    model_stats = builder_require<Gtk::ListStore>(builder, "model_stats");
    completion_items = builder_get_assert<Gtk::EntryCompletion>(builder, "completion_items");
    completion_monsters = builder_get_assert<Gtk::EntryCompletion>(builder, "completion_monsters");

    // The tables and the name tables.
    auto lists = module.get_fixed_floor_entity_lists();
    entities = std::move(lists.entities);
    items = std::move(lists.items);
    monsters = std::move(lists.monsters);
    tiles = std::move(lists.tiles);
    stats = std::move(lists.stats);

    // All 256 kind ids get a placeholder label first and known kinds overwrite theirs, so
    // spawn_kind_names can be indexed by any 8-bit enemy_settings value.
    for (int i = 0; i < 256; ++i) spawn_kind_names.push_back(std::to_string(i) + ": ???");
    for (const auto& kind : lf::monster_spawn_types()) {
        spawn_kind_names[kind.value()] = std::to_string(kind.value()) + ": " + _(kind.description);
    }
    const auto strings = module.get_project().get_string_provider();
    const auto md = module.get_monster_md();
    const size_t num_entities = lf::FileType::MD.properties().num_entities;
    // Names are taken at i % num_entities, so entry num_entities + 5 shows the name of entry 5;
    // the gender and the "$" tag tell them apart.
    for (size_t i = 0; i < md->size(); ++i) {
        const auto gender = lf::gender_from_value(md->at(i).gender);
        monster_names[static_cast<int>(i)] = strings->get_value(StringType::POKEMON_NAMES, i % num_entities) + " (" +
                                             (gender ? _(lf::gender_print_name(*gender)) : std::string("???")) +
                                             ") " + padded('$', static_cast<long long>(i));
    }
    // The indexes just past the monster data also get names, so they can be chosen and typed like
    // real entries.
    for (int i = 0; i < SPECIAL_MONSTERS; ++i) {
        const int index = static_cast<int>(md->size()) + i;
        monster_names[index] = _("(Special?)") + " " + padded('$', index);
    }
    // Indexes 0 to MAX_ITEMS - 1 are named from the item string table; the SPECIAL_ITEMS after
    // them are labelled "(Special?)".
    for (int i = 0; i < MAX_ITEMS + SPECIAL_ITEMS; ++i) {
        const std::string name = i < MAX_ITEMS ? strings->get_value(StringType::ITEM_NAMES, static_cast<size_t>(i))
                                               : _("(Special?)");
        item_names[i] = name + " " + padded('#', i);
    }

    // The entity tab, with the row an open request asked for.
    fill_entities();
    if (focus_entity_on_open) {
        const int position = *focus_entity_on_open;
        focus_entity_on_open.reset();
        // The request is a row position, not an entity index; rows skip entities that cannot be
        // placed, so the two can differ.
        if (position >= 0 && static_cast<size_t>(position) < model_entities->children().size()) {
            const Gtk::TreeModel::Path path(std::to_string(position));
            tree_entities->get_selection()->select(path);
            tree_entities->scroll_to_row(path, 0.5);
        }
    }

    // The choices that never change.
    {
        // "None" comes first with the NO_TRAP id; fill_tiles shows ids from NO_TRAP up as "None".
        auto row = model_tiles_traps->append();
        row->set_value(COL_CHOICE_ID, static_cast<int>(lf::TileSpawn::NO_TRAP));
        set_text(row, COL_CHOICE_LABEL, _("None"));
    }
    // Trap ids 0 to MAPPA_TRAP_TYPE_COUNT - 1, each with its translated name.
    for (size_t t = 0; t < lf::MAPPA_TRAP_TYPE_COUNT; ++t) {
        const auto trap = static_cast<lf::MappaTrapType>(t);
        auto row = model_tiles_traps->append();
        row->set_value(COL_CHOICE_ID, static_cast<int>(t));
        set_text(row, COL_CHOICE_LABEL, _(lf::mappa_trap_type_print_name(trap)));
    }
    // The completion stores list the same tagged names the edit handlers parse, so a completed
    // entry always carries a "(#n)" or "($n)" tag.
    for (const auto& [id, name] : item_names) set_text(store_completion_items->append(), 0, name);
    for (const auto& [id, name] : monster_names) set_text(store_completion_monsters->append(), 0, name);
    // Every value from 0 to 255 is a choice, not only the known kinds.
    for (int i = 0; i < 256; ++i) {
        auto row = model_monsters_type->append();
        row->set_value(COL_CHOICE_ID, i);
        set_text(row, COL_CHOICE_LABEL, spawn_kind_names[static_cast<size_t>(i)]);
    }

    // Handlers. Combo cells report their choice while their own signal runs: the chosen values
    // are copied and the edit runs at the next idle turn (dropped with the page).
    switch_page_connection =
        nb_sl->signal_switch_page().connect(sigc::mem_fun(*this, &LxDungeonFixedRoomsPage::on_nb_sl_switch_page));
    auto connect_combo = [&](const char* id, void (LxDungeonFixedRoomsPage::*handler)(const std::string&,
                                                                                         const Choice&)) {
        // The deferred call goes through glib_async, so the handler runs at the next idle turn and
        // not while the combo's signal is running.
        auto deferred = glib_async(*this, [this, handler](const std::string& path, const Choice& choice) {
            (this->*handler)(path, choice);
        });
        builder_require<Gtk::CellRendererCombo>(builder, id)->signal_changed().connect(
            [deferred](const Glib::ustring& path, const Gtk::TreeModel::iterator& chosen) mutable {
                // The id and label are copied out of `chosen` here, so the deferred handler never
                // reads that iterator.
                Choice choice;
                chosen->get_value(COL_CHOICE_ID, choice.id);
                Glib::ustring label;
                chosen->get_value(COL_CHOICE_LABEL, label);
                choice.label = label.raw();
                deferred(path.raw(), choice);
            });
    };
    connect_combo("cr_entities_tile_id", &LxDungeonFixedRoomsPage::on_cr_entities_tile_id_changed);
    connect_combo("cr_entities_item_id", &LxDungeonFixedRoomsPage::on_cr_entities_item_id_changed);
    connect_combo("cr_entities_monster_id", &LxDungeonFixedRoomsPage::on_cr_entities_monster_id_changed);
    connect_combo("cr_tiles_trap_id", &LxDungeonFixedRoomsPage::on_cr_tiles_trap_id_changed);
    connect_combo("cr_monsters_type", &LxDungeonFixedRoomsPage::on_cr_monsters_type_changed);
    connect_combo("cr_monsters_stats", &LxDungeonFixedRoomsPage::on_cr_monsters_stats_changed);

    auto button = [&](const char* id, void (LxDungeonFixedRoomsPage::*handler)()) {
        auto* b = builder_get_assert<Gtk::Button>(builder, id);
        b->signal_clicked().connect(sigc::mem_fun(*this, handler));
    };
    button("btn_entities_goto_tile", &LxDungeonFixedRoomsPage::on_btn_entities_goto_tile_clicked);
    button("btn_entities_goto_item", &LxDungeonFixedRoomsPage::on_btn_entities_goto_item_clicked);
    button("btn_entities_goto_monster", &LxDungeonFixedRoomsPage::on_btn_entities_goto_monster_clicked);
    button("btn_monsters_goto_stats", &LxDungeonFixedRoomsPage::on_btn_monsters_goto_stats_clicked);

    // Renderers cr_tiles_bf1_0 to _7 and cr_tiles_bf2_0 to _7; each lambda keeps its own bit
    // number.
    for (int bit = 0; bit < 8; ++bit) {
        builder_require<Gtk::CellRendererToggle>(builder, "cr_tiles_bf1_" + std::to_string(bit))
            ->signal_toggled()
            .connect([this, bit](const Glib::ustring& path) { on_cr_tiles_bf1_toggled(bit, path); });
        builder_require<Gtk::CellRendererToggle>(builder, "cr_tiles_bf2_" + std::to_string(bit))
            ->signal_toggled()
            .connect([this, bit](const Glib::ustring& path) { on_cr_tiles_bf2_toggled(bit, path); });
    }
    // catch_overflow<u8> wraps the handler so a number past 8 bits raised by the parse is handled
    // by that wrapper.
    builder_require<Gtk::CellRendererText>(builder, "cr_tiles_room_id")
        ->signal_edited()
        .connect(catch_overflow<u8>(sigc::mem_fun(*this, &LxDungeonFixedRoomsPage::on_cr_tiles_room_id_edited)));
    // Editing start only attaches the completion; the typed text is parsed when editing ends, in
    // on_cr_items_item_name_edited.
    builder_require<Gtk::CellRendererText>(builder, "cr_items_item_name")
        ->signal_editing_started()
        .connect(sigc::mem_fun(*this, &LxDungeonFixedRoomsPage::on_cr_items_item_name_editing_started));
    builder_require<Gtk::CellRendererText>(builder, "cr_items_item_name")
        ->signal_edited()
        .connect(catch_overflow<u16>(sigc::mem_fun(*this, &LxDungeonFixedRoomsPage::on_cr_items_item_name_edited)));
    builder_require<Gtk::CellRendererText>(builder, "cr_items_item_quantity")
        ->signal_edited()
        .connect(
            catch_overflow<u16>(sigc::mem_fun(*this, &LxDungeonFixedRoomsPage::on_cr_items_item_quantity_edited)));
    builder_require<Gtk::CellRendererText>(builder, "cr_monsters_monster")
        ->signal_editing_started()
        .connect(sigc::mem_fun(*this, &LxDungeonFixedRoomsPage::on_cr_monsters_monster_editing_started));
    builder_require<Gtk::CellRendererText>(builder, "cr_monsters_monster")
        ->signal_edited()
        .connect(catch_overflow<u16>(sigc::mem_fun(*this, &LxDungeonFixedRoomsPage::on_cr_monsters_monster_edited)));
    // The stats cells and the widths of their fields.
    struct StatsCell {
        const char* id;
        int column;
        bool is_u8;
    };
    // Column numbers follow the value order in fill_stats (column 0 is the index), and is_u8 picks
    // the overflow wrapper matching the field width in on_cr_stats_edited.
    for (const StatsCell& cell : {StatsCell{"cr_stats_level", 1, false}, StatsCell{"cr_stats_hp", 2, false},
                                  StatsCell{"cr_stats_exp_yield", 3, false}, StatsCell{"cr_stats_atk", 4, true},
                                  StatsCell{"cr_stats_sp_atk", 5, true}, StatsCell{"cr_stats_def", 6, true},
                                  StatsCell{"cr_stats_sp_def", 7, true}, StatsCell{"cr_stats_unka", 8, false}}) {
        auto handler = [this, column = cell.column](const Glib::ustring& path, const Glib::ustring& text) {
            on_cr_stats_edited(column, path, text);
        };
        if (cell.is_u8) {
            builder_require<Gtk::CellRendererText>(builder, cell.id)
                ->signal_edited()
                .connect(catch_overflow<u8>(handler));
        } else {
            builder_require<Gtk::CellRendererText>(builder, cell.id)
                ->signal_edited()
                .connect(catch_overflow<u16>(handler));
        }
    }
}

// Disconnected here so a page switch during teardown no longer calls into this object.
LxDungeonFixedRoomsPage::~LxDungeonFixedRoomsPage() {
    switch_page_connection.disconnect();
}

// --- Descriptions ------------------------------------------------------------------------------

std::string LxDungeonFixedRoomsPage::tile_desc(int tile_id) const {
    if (tile_id < 0 || static_cast<size_t>(tile_id) >= tiles.size()) return "???";
    return DungeonModule::desc_fixed_floor_tile(tiles[static_cast<size_t>(tile_id)]);
}

std::string LxDungeonFixedRoomsPage::item_desc(int item_spawn_id) {
    if (item_spawn_id < 0 || static_cast<size_t>(item_spawn_id) >= items.size()) return "???";
    // Described by the spawn's item id, not by the spawn index itself.
    return module.desc_fixed_floor_item(items[static_cast<size_t>(item_spawn_id)].item_id);
}

std::string LxDungeonFixedRoomsPage::monster_desc(int monster_spawn_id) const {
    if (monster_spawn_id < 0 || static_cast<size_t>(monster_spawn_id) >= monsters.size()) return "???";
    const auto& spawn = monsters[static_cast<size_t>(monster_spawn_id)];
    // The description uses the md index and spawn kind with this page's name maps.
    return DungeonModule::desc_fixed_floor_monster(spawn.md_idx, static_cast<int>(spawn.enemy_settings), monster_names,
                                                   spawn_kind_names);
}

std::string LxDungeonFixedRoomsPage::stats_label(int stats_entry) {
    if (stats_entry < 0 || static_cast<size_t>(stats_entry) >= stats.size()) return "???";
    return module.desc_fixed_floor_stats(stats_entry, stats[static_cast<size_t>(stats_entry)]);
}

// --- Filling -----------------------------------------------------------------------------------

void LxDungeonFixedRoomsPage::fill_entities() {
    model_entities->clear();
    model_entities_tiles->clear();
    model_entities_items->clear();
    model_entities_monsters->clear();
    for (size_t i = 0; i < entities.size(); ++i) {
        // Entities that cannot be placed get no row, so a row position can differ from the entity
        // index; column 0 keeps the real index for row_index.
        if (!lf::entity_id_is_placeable(static_cast<int>(i))) continue;
        const auto& entity = entities[i];
        auto row = model_entities->append();
        set_text(row, 0, std::to_string(i));
        set_text(row, COL_ENT_TILE, _("Tile") + " " + std::to_string(entity.tile_id));
        set_text(row, COL_ENT_ITEM, _("Item") + " " + std::to_string(entity.item_id));
        set_text(row, COL_ENT_MONSTER, POKEMON + " " + std::to_string(entity.monster_id));
        set_text(row, COL_ENT_TILE_DESC, "(" + tile_desc(entity.tile_id) + ")");
        set_text(row, COL_ENT_ITEM_DESC, "(" + item_desc(entity.item_id) + ")");
        set_text(row, COL_ENT_MONSTER_DESC, "(" + monster_desc(entity.monster_id) + ")");
    }
    // The choice stores list every table entry in order, so a choice id is also a table index.
    auto choice = [](const Glib::RefPtr<Gtk::ListStore>& store, int id, const std::string& label) {
        auto row = store->append();
        row->set_value(COL_CHOICE_ID, id);
        set_text(row, COL_CHOICE_LABEL, label);
    };
    for (size_t i = 0; i < tiles.size(); ++i) {
        const int id = static_cast<int>(i);
        choice(model_entities_tiles, id, _("Tile") + " " + std::to_string(i) + " (" + tile_desc(id) + ")");
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const int id = static_cast<int>(i);
        choice(model_entities_items, id, _("Item") + " " + std::to_string(i) + " (" + item_desc(id) + ")");
    }
    for (size_t i = 0; i < monsters.size(); ++i) {
        const int id = static_cast<int>(i);
        choice(model_entities_monsters, id, POKEMON + " " + std::to_string(i) + " (" + monster_desc(id) + ")");
    }
}

void LxDungeonFixedRoomsPage::fill_tiles() {
    model_tiles->clear();
    for (size_t i = 0; i < tiles.size(); ++i) {
        const auto& tile = tiles[i];
        auto row = model_tiles->append();
        set_text(row, 0, std::to_string(i));
        set_text(row, COL_TILE_TRAP,
                 tile.trap_id >= lf::TileSpawn::NO_TRAP ? _("None") : DungeonModule::trap_title(tile.trap_id));
        for (int b = 0; b < 8; ++b) {
            // Bit b goes to column start + b. Example: trap_data 0x05 ticks columns 2 and 4 only.
            row->set_value(COL_TILE_TRAP_BITS + b, ((tile.trap_data >> b) & 1) != 0);
            row->set_value(COL_TILE_FLAG_BITS + b, ((tile.flags >> b) & 1) != 0);
        }
        set_text(row, COL_TILE_ROOM_ID, std::to_string(tile.room_id));
    }
}

void LxDungeonFixedRoomsPage::fill_items() {
    model_items->clear();
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        auto row = model_items->append();
        set_text(row, 0, std::to_string(i));
        row->set_value(COL_ITEM_ID, static_cast<int>(item.item_id));
        const auto name = item_names.find(item.item_id);
        set_text(row, COL_ITEM_NAME, name == item_names.end() ? "??? " + padded('#', item.item_id) : name->second);
        row->set_value(COL_ITEM_QUANTITY, static_cast<int>(item.quantity));
    }
}

void LxDungeonFixedRoomsPage::fill_monster_stats_choices() {
    model_monsters_stats->clear();
    for (size_t i = 0; i < stats.size(); ++i) {
        auto row = model_monsters_stats->append();
        row->set_value(COL_CHOICE_ID, static_cast<int>(i));
        set_text(row, COL_CHOICE_LABEL, stats_label(static_cast<int>(i)));
    }
}

void LxDungeonFixedRoomsPage::fill_monsters() {
    model_monsters->clear();
    for (size_t i = 0; i < monsters.size(); ++i) {
        const auto& spawn = monsters[i];
        const int kind = static_cast<int>(spawn.enemy_settings);
        // Kinds without stats show stats id 0 and "n/a", and have COL_MON_HAS_STATS false.
        const bool has_stats = uses_stats(kind);
        auto row = model_monsters->append();
        set_text(row, 0, std::to_string(i));
        row->set_value(COL_MON_MD_IDX, static_cast<int>(spawn.md_idx));
        const auto name = monster_names.find(spawn.md_idx);
        set_text(row, COL_MON_NAME, name == monster_names.end() ? "??? " + padded('$', spawn.md_idx) : name->second);
        row->set_value(COL_MON_TYPE_ID, kind);
        set_text(row, COL_MON_TYPE, spawn_kind_names[static_cast<size_t>(kind)]);
        row->set_value(COL_MON_STATS_ID, has_stats ? static_cast<int>(spawn.stats_entry) : 0);
        set_text(row, COL_MON_STATS, has_stats ? stats_label(spawn.stats_entry) : _("n/a"));
        row->set_value(COL_MON_HAS_STATS, has_stats);
    }
}

void LxDungeonFixedRoomsPage::fill_stats() {
    model_stats->clear();
    for (size_t i = 0; i < stats.size(); ++i) {
        const auto& entry = stats[i];
        auto row = model_stats->append();
        // Column c gets values[c]: the index in column 0 and the eight fields in columns 1 to 8,
        // matching the stats cells in build().
        const std::vector<long long> values = {static_cast<long long>(i), entry.level,   entry.hp,
                                               entry.exp_yield,           entry.attack,  entry.special_attack,
                                               entry.defense,             entry.special_defense, entry.unkA};
        for (size_t c = 0; c < values.size(); ++c) set_text(row, static_cast<int>(c), std::to_string(values[c]));
    }
}

// Each switch rebuilds the shown tab from the tables, so an edit made on one tab is shown on the
// others.
void LxDungeonFixedRoomsPage::on_nb_sl_switch_page(Gtk::Widget*, guint page_num) {
    switch (page_num) {
        case TAB_ENTITIES:
            fill_entities();
            break;
        case TAB_TILES:
            fill_tiles();
            break;
        case TAB_ITEMS:
            fill_items();
            break;
        case TAB_MONSTERS:
            // The stats choices are refilled first so the monster rows' stats labels match the
            // current stats table.
            fill_monster_stats_choices();
            fill_monsters();
            break;
        default:
            fill_stats();
            break;
    }
}

// --- Edits -------------------------------------------------------------------------------------

void LxDungeonFixedRoomsPage::save() {
    // Writes all five tables on every edit, whichever one changed.
    module.save_fixed_floor_entity_lists(entities, items, monsters, tiles, stats);
}

// Reads the table index from the row's column 0 text, since row positions can differ from indexes
// on the entity tab; returns nothing when the path has no row or the index is not below
// table_size.
std::optional<size_t> LxDungeonFixedRoomsPage::row_index(const Glib::RefPtr<Gtk::ListStore>& store,
                                                         const Glib::ustring& path, size_t table_size) {
    auto row = store->get_iter(path);
    if (!row) return std::nullopt;
    Glib::ustring text;
    row->get_value(0, text);
    const auto index = std::stoul(text.raw());
    if (index >= table_size) return std::nullopt;
    return index;
}

// The leading `.*` is greedy, so the last "(#digits)" or "($digits)" tag in the text wins.
// Example: "Apple (#0042)" gives 42.
std::optional<long long> LxDungeonFixedRoomsPage::parse_name_index(const std::string& text) {
    static const std::regex pattern(R"(.*\([#$](\d+)\).*)");
    std::smatch match;
    if (!std::regex_match(text, match, pattern)) return std::nullopt;
    const std::string digits = match[1].str();
    // More digits than any 16-bit number has are out of range, however they read.
    if (digits.find_first_not_of('0') != std::string::npos && digits.size() - digits.find_first_not_of('0') > 6) {
        return 1000000;
    }
    return std::stoll(digits);
}

void LxDungeonFixedRoomsPage::on_cr_entities_tile_id_changed(const std::string& path, const Choice& choice) {
    const auto index = row_index(model_entities, path, entities.size());
    if (!index) return;
    auto row = model_entities->get_iter(path);
    set_text(row, COL_ENT_TILE, _("Tile") + " " + std::to_string(choice.id));
    set_text(row, COL_ENT_TILE_DESC, "(" + tile_desc(choice.id) + ")");
    // The choice id comes from model_entities_tiles, whose ids are tile table indexes.
    entities[*index].tile_id = static_cast<uint16_t>(choice.id);
    save();
}

void LxDungeonFixedRoomsPage::on_cr_entities_item_id_changed(const std::string& path, const Choice& choice) {
    const auto index = row_index(model_entities, path, entities.size());
    if (!index) return;
    auto row = model_entities->get_iter(path);
    set_text(row, COL_ENT_ITEM, _("Item") + " " + std::to_string(choice.id));
    set_text(row, COL_ENT_ITEM_DESC, "(" + item_desc(choice.id) + ")");
    entities[*index].item_id = static_cast<uint16_t>(choice.id);
    save();
}

void LxDungeonFixedRoomsPage::on_cr_entities_monster_id_changed(const std::string& path, const Choice& choice) {
    const auto index = row_index(model_entities, path, entities.size());
    if (!index) return;
    auto row = model_entities->get_iter(path);
    set_text(row, COL_ENT_MONSTER, POKEMON + " " + std::to_string(choice.id));
    set_text(row, COL_ENT_MONSTER_DESC, "(" + monster_desc(choice.id) + ")");
    entities[*index].monster_id = static_cast<uint16_t>(choice.id);
    save();
}

// The tab is switched before selecting, so the switch-page handler has already refilled the store;
// in those stores row position equals the table index.
void LxDungeonFixedRoomsPage::go_to(int tab, Gtk::TreeView& tree, int row) {
    nb_sl->set_current_page(tab);
    const auto store = Glib::RefPtr<Gtk::ListStore>::cast_dynamic(tree.get_model());
    // An id outside the table still switches the tab but selects nothing.
    if (row < 0 || static_cast<size_t>(row) >= store->children().size()) return;
    const Gtk::TreeModel::Path path(std::to_string(row));
    tree.get_selection()->select(path);
    tree.scroll_to_row(path, 0.5);
}

void LxDungeonFixedRoomsPage::on_btn_entities_goto_tile_clicked() {
    auto row = tree_entities->get_selection()->get_selected();
    if (!row) return;
    // get_string gives the row's path, which row_index turns back into the entity index.
    const auto index = row_index(model_entities, model_entities->get_string(row), entities.size());
    if (index) go_to(TAB_TILES, *tree_tiles, entities[*index].tile_id);
}

void LxDungeonFixedRoomsPage::on_btn_entities_goto_item_clicked() {
    auto row = tree_entities->get_selection()->get_selected();
    if (!row) return;
    const auto index = row_index(model_entities, model_entities->get_string(row), entities.size());
    if (index) go_to(TAB_ITEMS, *tree_items, entities[*index].item_id);
}

void LxDungeonFixedRoomsPage::on_btn_entities_goto_monster_clicked() {
    auto row = tree_entities->get_selection()->get_selected();
    if (!row) return;
    const auto index = row_index(model_entities, model_entities->get_string(row), entities.size());
    if (index) go_to(TAB_MONSTERS, *tree_monsters, entities[*index].monster_id);
}

void LxDungeonFixedRoomsPage::on_btn_monsters_goto_stats_clicked() {
    auto row = tree_monsters->get_selection()->get_selected();
    if (!row) return;
    bool has_stats = false;
    row->get_value(COL_MON_HAS_STATS, has_stats);
    // Monsters whose kind has no stats have no stats row to go to.
    if (!has_stats) return;
    const auto index = row_index(model_monsters, model_monsters->get_string(row), monsters.size());
    if (index) go_to(TAB_STATS, *tree_stats, monsters[*index].stats_entry);
}

void LxDungeonFixedRoomsPage::on_cr_tiles_trap_id_changed(const std::string& path, const Choice& choice) {
    const auto index = row_index(model_tiles, path, tiles.size());
    if (!index) return;
    // The label copied from the trap choice is shown as it is.
    set_text(model_tiles->get_iter(path), COL_TILE_TRAP, choice.label);
    tiles[*index].trap_id = static_cast<uint8_t>(choice.id);
    save();
}

namespace {

// Flips bit `bit` of `field` and the row's cell of it; the cell's state before the click decides.
void toggle_bit(const Glib::RefPtr<Gtk::ListStore>& store, const Glib::ustring& path, int column, int bit,
                uint8_t& field) {
    auto row = store->get_iter(path);
    bool current = false;
    row->get_value(column, current);
    // The new state comes from the cell, not the table, so the cell and the field flip together.
    const bool value = !current;
    row->set_value(column, value);
    if (value) {
        // The unsigned shift covers bits 0 to 7; the cast keeps the result in 8 bits.
        field = static_cast<uint8_t>(field | (1u << bit));
    } else {
        field = static_cast<uint8_t>(field & ~(1u << bit));
    }
}

}  // namespace

void LxDungeonFixedRoomsPage::on_cr_tiles_bf1_toggled(int bit, const Glib::ustring& path) {
    const auto index = row_index(model_tiles, path, tiles.size());
    if (!index) return;
    toggle_bit(model_tiles, path, COL_TILE_TRAP_BITS + bit, bit, tiles[*index].trap_data);
    save();
}

void LxDungeonFixedRoomsPage::on_cr_tiles_bf2_toggled(int bit, const Glib::ustring& path) {
    const auto index = row_index(model_tiles, path, tiles.size());
    if (!index) return;
    toggle_bit(model_tiles, path, COL_TILE_FLAG_BITS + bit, bit, tiles[*index].flags);
    save();
}

void LxDungeonFixedRoomsPage::on_cr_tiles_room_id_edited(const Glib::ustring& path, const Glib::ustring& text) {
    const auto index = row_index(model_tiles, path, tiles.size());
    if (!index) return;
    const auto value = u8::from_text(text.raw());
    // Text that is no whole number changes nothing.
    if (!value) return;
    // The cell shows the text as typed rather than the parsed number.
    set_text(model_tiles->get_iter(path), COL_TILE_ROOM_ID, text.raw());
    tiles[*index].room_id = *value;
    save();
}

void LxDungeonFixedRoomsPage::on_cr_items_item_name_editing_started(Gtk::CellEditable* editable,
                                                                    const Glib::ustring&) {
    // The completion is only attached when the editable is an entry.
    if (auto* entry = dynamic_cast<Gtk::Entry*>(editable)) entry->set_completion(completion_items);
}

void LxDungeonFixedRoomsPage::on_cr_monsters_monster_editing_started(Gtk::CellEditable* editable,
                                                                     const Glib::ustring&) {
    if (auto* entry = dynamic_cast<Gtk::Entry*>(editable)) entry->set_completion(completion_monsters);
}

void LxDungeonFixedRoomsPage::on_cr_items_item_name_edited(const Glib::ustring& path, const Glib::ustring& text) {
    const auto index = row_index(model_items, path, items.size());
    if (!index) return;
    // Only the tag counts, not the name before it. Example: typing "anything (#0042)" picks item
    // 42.
    const auto number = parse_name_index(text.raw());
    if (!number) return;
    // Values past 16 bits, such as the 1000000 from parse_name_index, fail this check.
    const uint16_t id = u16::checked(*number);
    const auto name = item_names.find(id);
    // Ids without a name entry are ignored, e.g. one past MAX_ITEMS + SPECIAL_ITEMS - 1.
    if (name == item_names.end()) return;
    auto row = model_items->get_iter(path);
    row->set_value(COL_ITEM_ID, static_cast<int>(id));
    set_text(row, COL_ITEM_NAME, name->second);
    items[*index].item_id = id;
    save();
}

void LxDungeonFixedRoomsPage::on_cr_items_item_quantity_edited(const Glib::ustring& path, const Glib::ustring& text) {
    const auto index = row_index(model_items, path, items.size());
    if (!index) return;
    const auto value = u16::from_text(text.raw());
    if (!value) return;
    items[*index].quantity = *value;
    // The cell shows the parsed number as an int, not the typed text.
    model_items->get_iter(path)->set_value(COL_ITEM_QUANTITY, static_cast<int>(*value));
    save();
}

void LxDungeonFixedRoomsPage::on_cr_monsters_monster_edited(const Glib::ustring& path, const Glib::ustring& text) {
    const auto index = row_index(model_monsters, path, monsters.size());
    if (!index) return;
    const auto number = parse_name_index(text.raw());
    if (!number) return;
    // Same tag parsing as items: the "$" or "#" number after the last "(" picks the md index.
    const uint16_t md_idx = u16::checked(*number);
    const auto name = monster_names.find(md_idx);
    if (name == monster_names.end()) return;
    auto row = model_monsters->get_iter(path);
    row->set_value(COL_MON_MD_IDX, static_cast<int>(md_idx));
    set_text(row, COL_MON_NAME, name->second);
    monsters[*index].md_idx = md_idx;
    save();
}

void LxDungeonFixedRoomsPage::on_cr_monsters_type_changed(const std::string& path, const Choice& choice) {
    const auto index = row_index(model_monsters, path, monsters.size());
    if (!index) return;
    auto row = model_monsters->get_iter(path);
    row->set_value(COL_MON_TYPE_ID, choice.id);
    set_text(row, COL_MON_TYPE, choice.label);
    // Any value from 0 to 255 of the type store is stored as the spawn kind.
    monsters[*index].enemy_settings = static_cast<lf::MonsterSpawnType>(choice.id);
    save();
}

void LxDungeonFixedRoomsPage::on_cr_monsters_stats_changed(const std::string& path, const Choice& choice) {
    const auto index = row_index(model_monsters, path, monsters.size());
    if (!index) return;
    auto row = model_monsters->get_iter(path);
    row->set_value(COL_MON_STATS_ID, choice.id);
    set_text(row, COL_MON_STATS, choice.label);
    // Choice ids come from model_monsters_stats, which lists the stats table in order.
    monsters[*index].stats_entry = static_cast<uint8_t>(choice.id);
    save();
}

// `column` picks the field; widths match the wrappers chosen in build(), and unknown columns
// return without saving.
void LxDungeonFixedRoomsPage::on_cr_stats_edited(int column, const Glib::ustring& path, const Glib::ustring& text) {
    const auto index = row_index(model_stats, path, stats.size());
    if (!index) return;
    auto& entry = stats[*index];
    const std::string typed = text.raw();
    auto store_u16 = [&](uint16_t& field) {
        const auto value = u16::from_text(typed);
        if (!value) return false;
        field = *value;
        return true;
    };
    auto store_u8 = [&](uint8_t& field) {
        const auto value = u8::from_text(typed);
        if (!value) return false;
        field = *value;
        return true;
    };
    bool stored = false;
    switch (column) {
        case 1: stored = store_u16(entry.level); break;
        case 2: stored = store_u16(entry.hp); break;
        case 3: stored = store_u16(entry.exp_yield); break;
        case 4: stored = store_u8(entry.attack); break;
        case 5: stored = store_u8(entry.special_attack); break;
        case 6: stored = store_u8(entry.defense); break;
        case 7: stored = store_u8(entry.special_defense); break;
        case 8: stored = store_u16(entry.unkA); break;
        default: return;
    }
    // Text that is no whole number leaves both the field and the cell unchanged.
    if (!stored) return;
    // The typed text is shown as it is, while the field keeps the parsed number.
    set_text(model_stats->get_iter(path), column, typed);
    save();
}

}  // namespace lanternox::dungeon
