#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include <cairomm/refptr.h>
#include <cairomm/surface.h>
#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"

namespace Gtk {
class Builder;
class Grid;
class Window;
}  // namespace Gtk

namespace lanternox_files {
class W16;
}

namespace lanternox::misc_graphics {

class MiscGraphicsModule;

// Every image of one W16 collection in a grid of four columns; exchanged with a folder of
// "{index}.png" files.
class LxMiscGraphicsW16Page : public Gtk::Box, public dungeon_graphics::WholePage {
public:
    static const char* class_name() { return "LxMiscGraphicsW16Page"; }
    // Loads widget/misc_graphics/w16.ui; the caller owns the page.
    static LxMiscGraphicsW16Page* create(MiscGraphicsModule& module, const ItemData& item_data);
    LxMiscGraphicsW16Page(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                          MiscGraphicsModule& module, const ItemData& item_data);

    int64_t get_item_id() const { return item_id; }
    Gtk::Grid& image_grid() { return *grid; }
    void export_to(const std::filesystem::path& folder);
    // Imports the numbered PNGs of the folder (see the import command): all of them or, after a
    // gap, an empty folder or a refused image, none.
    void import_from(const std::filesystem::path& folder);

private:
    void rebuild();
    void on_import_clicked();
    void on_export_clicked();
    Gtk::Window* parent_window();

    MiscGraphicsModule& module;
    int64_t item_id;
    std::shared_ptr<lanternox_files::W16> w16;
    std::vector<Cairo::RefPtr<Cairo::ImageSurface>> surfaces;
    Gtk::Grid* grid = nullptr;
};

}  // namespace lanternox::misc_graphics
