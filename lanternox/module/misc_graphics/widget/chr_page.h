#pragma once

#include <filesystem>
#include <memory>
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
class SpinButton;
class Window;
}  // namespace Gtk

namespace lanternox_files {
class Chr;
}

namespace lanternox::misc_graphics {

class MiscGraphicsModule;

// One CHR image, drawn in a chosen palette variant of its PAL file; exchanged with one PNG.
class LxMiscGraphicsChrPage : public Gtk::Box, public dungeon_graphics::WholePage {
public:
    static const char* class_name() { return "LxMiscGraphicsChrPage"; }
    // Loads widget/misc_graphics/chr.ui; the caller owns the page.
    static LxMiscGraphicsChrPage* create(MiscGraphicsModule& module, const ItemData& item_data);
    LxMiscGraphicsChrPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                          MiscGraphicsModule& module, const ItemData& item_data);

    const std::string& get_path() const { return path; }
    Gtk::SpinButton& variant_field() { return *chr_palette_variant; }
    // What the export command does once a file was chosen: the default rendering, whatever
    // variant is shown, with ".png" added when missing.
    void export_to(const std::string& file_name);
    // What the import command does once a file was chosen; failures show the error box. The CHR
    // is marked modified and drawn again in every case.
    void import_from(const std::filesystem::path& file_name);

private:
    void render();
    bool on_draw_area_draw(const Cairo::RefPtr<Cairo::Context>& context);
    void on_import_clicked();
    void on_export_clicked();
    Gtk::Window* parent_window();

    MiscGraphicsModule& module;
    std::string path;
    std::shared_ptr<lanternox_files::Chr> chr;
    Cairo::RefPtr<Cairo::ImageSurface> surface;
    Gtk::DrawingArea* draw = nullptr;
    Gtk::SpinButton* chr_palette_variant = nullptr;
};

}  // namespace lanternox::misc_graphics
