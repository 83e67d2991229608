#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"

namespace Gtk {
class Builder;
class ListStore;
class TreeView;
}  // namespace Gtk

namespace lanternox_files {
struct TilesetProperties;
}

namespace lanternox::dungeon_graphics {

class DungeonGraphicsModule;

// The view of the root entry "Dungeon Graphics": the tileset properties table of OVERLAY_10, one
// row per tileset and background, each of its seven properties editable in place. Every change
// rewrites the whole table.
class LxDungeonGraphicsMainPage : public Gtk::Box, public WholePage {
public:
    static const char* class_name() { return "LxDungeonGraphicsMainPage"; }
    // The translated label of the module's root entry.
    static std::string DUNGEON_GRAPHICS_NAME();
    // Columns of the store, by position.
    enum Column {
        COL_INDEX = 0,
        COL_LABEL,
        COL_MAP_COLOR,
        COL_STIRRING_EFFECT,
        COL_SECRET_POWER_EFFECT,
        COL_CAMOUFLAGE_TYPE,
        COL_NATURE_POWER_MOVE_ENTRY,
        COL_WEATHER_EFFECT,
        COL_FULL_WATER_FLOOR,
        COL_MAP_COLOR_NAME,
        COL_STIRRING_EFFECT_NAME,
        COL_SECRET_POWER_EFFECT_NAME,
        COL_CAMOUFLAGE_TYPE_NAME,
        COL_NATURE_POWER_MOVE_ENTRY_NAME,
        COL_WEATHER_EFFECT_NAME,
    };

    // Loads widget/dungeon_graphics/main.ui; the caller owns the page. The item data is not read.
    static LxDungeonGraphicsMainPage* create(DungeonGraphicsModule& module, const ItemData& item_data);
    LxDungeonGraphicsMainPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                              DungeonGraphicsModule& module, const ItemData& item_data);
    ~LxDungeonGraphicsMainPage() override;

    Glib::RefPtr<Gtk::ListStore> get_store() const { return store; }
    // The choice list of the combo cell that edits `value_column` (COL_MAP_COLOR .. COL_WEATHER_EFFECT).
    Glib::RefPtr<Gtk::ListStore> get_choices(int value_column) const;

private:
    // A choice made in a combo cell: `value` and `text` into the row's value and text columns.
    void on_combo_changed(int value_column, const Glib::ustring& path, int value, const Glib::ustring& text);
    void on_full_water_toggled(const Glib::ustring& path);
    void save();
    void add_combo_column(const Glib::ustring& title, int value_column, int text_column);

    DungeonGraphicsModule& module;
    std::vector<lanternox_files::TilesetProperties> lst;
    Glib::RefPtr<Gtk::ListStore> store;
    std::vector<Glib::RefPtr<Gtk::ListStore>> choices;  // by value column - COL_MAP_COLOR
    Gtk::TreeView* tree = nullptr;
};

}  // namespace lanternox::dungeon_graphics
