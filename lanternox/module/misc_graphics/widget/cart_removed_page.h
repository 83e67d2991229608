#pragma once

#include <filesystem>
#include <string>

#include <cairomm/context.h>
#include <cairomm/refptr.h>
#include <cairomm/surface.h>
#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"

namespace Gtk {
class Builder;
class DrawingArea;
class Window;
}  // namespace Gtk

namespace lanternox::misc_graphics {

class MiscGraphicsModule;

// The picture the game shows when the cartridge is removed. It is decoded from ARM9 whenever it
// is drawn or exported, so the page always shows what the binary holds.
class LxMiscGraphicsCartRemovedPage : public Gtk::Box, public dungeon_graphics::WholePage {
public:
    static const char* class_name() { return "LxMiscGraphicsCartRemovedPage"; }
    // Loads widget/misc_graphics/cart_removed.ui; the caller owns the page.
    static LxMiscGraphicsCartRemovedPage* create(MiscGraphicsModule& module, const ItemData& item_data);
    LxMiscGraphicsCartRemovedPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                  MiscGraphicsModule& module, const ItemData& item_data);

    void export_to(const std::string& file_name);
    // Writes the PNG into ARM9; a refused picture shows the error box and changes nothing.
    void import_from(const std::filesystem::path& file_name);
    // The surface drawn now (for tests: what the page shows).
    Cairo::RefPtr<Cairo::ImageSurface> shown_surface() const { return surface; }

private:
    void render();
    bool on_draw_area_draw(const Cairo::RefPtr<Cairo::Context>& context);
    void on_import_clicked();
    void on_export_clicked();
    void on_info_clicked();
    Gtk::Window* parent_window();

    MiscGraphicsModule& module;
    Cairo::RefPtr<Cairo::ImageSurface> surface;
    Gtk::DrawingArea* draw = nullptr;
};

}  // namespace lanternox::misc_graphics
