#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <cairomm/refptr.h>
#include <cairomm/surface.h>
#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"

namespace Gtk {
class Builder;
class ComboBox;
class DrawingArea;
class ListStore;
class Menu;
class Switch;
class Window;
}  // namespace Gtk

namespace lanternox_files {
class ZMappaT;
struct ZMappaTVariation;
}  // namespace lanternox_files

namespace lanternox::misc_graphics {

class MiscGraphicsModule;

// The export file of one sheet: "zmappat-{filename}-tiles.png", "...-masks.png", and the
// ".min.png" forms for the minimized sheets.
std::string zmappat_file_name(const lanternox_files::ZMappaTVariation& variation, bool masks, bool minimized);

// The minimap patterns of one member of DUNGEON/dungeon.bin: the tiles and masks of the chosen
// variation, full or minimized, enlarged four times; exchanged with a folder holding both sheets
// of every variation.
class LxMiscGraphicsZMappaTPage : public Gtk::Box, public dungeon_graphics::WholePage {
public:
    static const char* class_name() { return "LxMiscGraphicsZMappaTPage"; }
    // Loads widget/misc_graphics/zmappat.ui; the caller owns the page.
    static LxMiscGraphicsZMappaTPage* create(MiscGraphicsModule& module, const ItemData& item_data);
    LxMiscGraphicsZMappaTPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                              MiscGraphicsModule& module, const ItemData& item_data);
    ~LxMiscGraphicsZMappaTPage() override;

    Gtk::ComboBox& variation_field() { return *zmappat_variation; }
    Gtk::Switch& minimized_switch() { return *switch_minimized; }
    const Cairo::RefPtr<Cairo::ImageSurface>& tiles_surface() const { return tiles; }
    const Cairo::RefPtr<Cairo::ImageSurface>& masks_surface() const { return masks; }

    // Writes both sheets of every variation into the folder, full or minimized.
    void export_to(const std::filesystem::path& folder, bool minimized);
    // Reads both sheets of every variation from the folder; any failure is shown and changes
    // nothing. Renders again either way.
    void import_from(const std::filesystem::path& folder, bool minimized);

private:
    void render();
    int selected_variation() const;
    void on_import_activate(bool minimized);
    void on_export_activate(bool minimized);
    void on_info_clicked();
    Gtk::Window* parent_window();

    MiscGraphicsModule& module;
    std::string member;
    std::shared_ptr<lanternox_files::ZMappaT> zmappat;
    Cairo::RefPtr<Cairo::ImageSurface> tiles;
    Cairo::RefPtr<Cairo::ImageSurface> masks;

    Gtk::ComboBox* zmappat_variation = nullptr;
    Glib::RefPtr<Gtk::ListStore> variation_store;
    Gtk::Switch* switch_minimized = nullptr;
    Gtk::DrawingArea* draw_tiles = nullptr;
    Gtk::DrawingArea* draw_masks = nullptr;
    // Top-levels of the template: the page destroys them with itself.
    Gtk::Menu* import_menu = nullptr;
    Gtk::Menu* export_menu = nullptr;
};

}  // namespace lanternox::misc_graphics
