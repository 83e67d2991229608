#pragma once

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sigc++/connection.h>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"
#include "lanternox_files/fixed_room/hardcoded_fixed_floor_tables.h"

namespace Gtk {
class Builder;
class Button;
class CellEditable;
class EntryCompletion;
class ListStore;
class Notebook;
class TreeView;
class Widget;
}  // namespace Gtk

namespace lanternox::dungeon {

class DungeonModule;

// The global entity tables of the fixed rooms: entities (a tile, an item and a monster each),
// tiles, items, monsters and their stats, one tab each. Every cell edits the page's copies of
// the tables, and every edit writes all five back into the binaries at once.
//
// The entity tab leaves out the entities that rooms cannot place (id + 16 is a tile rule's value),
// so a row's position is the entity's position in the fixed room page's entity chooser too.
class LxDungeonFixedRoomsPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxDungeonFixedRoomsPage"; }
    // Loads widget/dungeon/fixed_rooms.ui; the caller owns the page.
    static LxDungeonFixedRoomsPage* create(DungeonModule& module, const ItemData& item_data);
    LxDungeonFixedRoomsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                            DungeonModule& module, const ItemData& item_data);
    ~LxDungeonFixedRoomsPage() override;

    // A row position of the entity tab for the next page to select; set by the open request and
    // taken by the next page built.
    static std::optional<int> focus_entity_on_open;

    // The choice of a combo cell: the chosen row's id and text.
    struct Choice {
        int id = 0;
        std::string label;
    };

    // --- Template handlers -----------------------------------------------------------------
    void on_nb_sl_switch_page(Gtk::Widget* page, guint page_num);
    void on_cr_entities_tile_id_changed(const std::string& path, const Choice& choice);
    void on_cr_entities_item_id_changed(const std::string& path, const Choice& choice);
    void on_cr_entities_monster_id_changed(const std::string& path, const Choice& choice);
    void on_btn_entities_goto_tile_clicked();
    void on_btn_entities_goto_item_clicked();
    void on_btn_entities_goto_monster_clicked();
    void on_btn_monsters_goto_stats_clicked();
    void on_cr_tiles_trap_id_changed(const std::string& path, const Choice& choice);
    void on_cr_tiles_bf1_toggled(int bit, const Glib::ustring& path);
    void on_cr_tiles_bf2_toggled(int bit, const Glib::ustring& path);
    void on_cr_tiles_room_id_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_items_item_name_editing_started(Gtk::CellEditable* editable, const Glib::ustring& path);
    void on_cr_items_item_name_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_items_item_quantity_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_monsters_monster_editing_started(Gtk::CellEditable* editable, const Glib::ustring& path);
    void on_cr_monsters_monster_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_monsters_type_changed(const std::string& path, const Choice& choice);
    void on_cr_monsters_stats_changed(const std::string& path, const Choice& choice);
    // The stats cells, by column (1 level ... 8 unkA).
    void on_cr_stats_edited(int column, const Glib::ustring& path, const Glib::ustring& text);

    // --- For the tests and the fixed room page ----------------------------------------------
    const std::vector<lanternox_files::EntitySpawnEntry>& get_entities() const { return entities; }
    const std::vector<lanternox_files::ItemSpawn>& get_items() const { return items; }
    const std::vector<lanternox_files::MonsterSpawn>& get_monsters() const { return monsters; }
    const std::vector<lanternox_files::TileSpawn>& get_tiles() const { return tiles; }
    const std::vector<lanternox_files::MonsterSpawnStats>& get_stats() const { return stats; }
    const std::vector<std::string>& get_spawn_kind_names() const { return spawn_kind_names; }
    const std::map<int, std::string>& get_monster_names() const { return monster_names; }
    const std::map<int, std::string>& get_item_names() const { return item_names; }
    // The text of a monster or item cell's pattern, "...(#12)" or "...($0012)": the digits of the
    // last such group; none when the text has none.
    static std::optional<long long> parse_name_index(const std::string& text);

private:
    // The constructor's work; a failure is kept for create() to throw.
    void build(const Glib::RefPtr<Gtk::Builder>& builder);
    std::exception_ptr construction_error;
    void fill_entities();
    void fill_tiles();
    void fill_items();
    void fill_monsters();
    void fill_monster_stats_choices();
    void fill_stats();
    void save();
    void go_to(int tab, Gtk::TreeView& tree, int row);

    std::string tile_desc(int tile_id) const;
    std::string item_desc(int item_spawn_id);
    std::string monster_desc(int monster_spawn_id) const;
    std::string stats_label(int stats_entry);
    // The table index in column 0 of the row at `path` of `store`, or none.
    static std::optional<size_t> row_index(const Glib::RefPtr<Gtk::ListStore>& store, const Glib::ustring& path,
                                           size_t table_size);

    DungeonModule& module;
    std::vector<lanternox_files::EntitySpawnEntry> entities;
    std::vector<lanternox_files::ItemSpawn> items;
    std::vector<lanternox_files::MonsterSpawn> monsters;
    std::vector<lanternox_files::TileSpawn> tiles;
    std::vector<lanternox_files::MonsterSpawnStats> stats;
    std::vector<std::string> spawn_kind_names;
    std::map<int, std::string> monster_names;
    std::map<int, std::string> item_names;

    Gtk::Notebook* nb_sl = nullptr;
    Gtk::TreeView* tree_entities = nullptr;
    Gtk::TreeView* tree_tiles = nullptr;
    Gtk::TreeView* tree_items = nullptr;
    Gtk::TreeView* tree_monsters = nullptr;
    Gtk::TreeView* tree_stats = nullptr;
    Glib::RefPtr<Gtk::ListStore> model_entities;
    Glib::RefPtr<Gtk::ListStore> model_entities_tiles;
    Glib::RefPtr<Gtk::ListStore> model_entities_items;
    Glib::RefPtr<Gtk::ListStore> model_entities_monsters;
    Glib::RefPtr<Gtk::ListStore> model_tiles;
    Glib::RefPtr<Gtk::ListStore> model_tiles_traps;
    Glib::RefPtr<Gtk::ListStore> model_items;
    Glib::RefPtr<Gtk::ListStore> store_completion_items;
    Glib::RefPtr<Gtk::ListStore> model_monsters;
    Glib::RefPtr<Gtk::ListStore> model_monsters_type;
    Glib::RefPtr<Gtk::ListStore> model_monsters_stats;
    Glib::RefPtr<Gtk::ListStore> store_completion_monsters;
    Glib::RefPtr<Gtk::ListStore> model_stats;
    Glib::RefPtr<Gtk::EntryCompletion> completion_items;
    Glib::RefPtr<Gtk::EntryCompletion> completion_monsters;
    // Disconnected first when the page goes: the notebook switches pages while it is torn down.
    sigc::connection switch_page_connection;
};

}  // namespace lanternox::dungeon
