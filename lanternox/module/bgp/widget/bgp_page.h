#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include <cairomm/context.h>
#include <cairomm/refptr.h>
#include <cairomm/surface.h>
#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
class Button;
class Dialog;
class DrawingArea;
class FileChooserButton;
class MenuItem;
}  // namespace Gtk

namespace lanternox_files {
class Bgp;
}

namespace lanternox::bgp {

class BgpModule;

// The editor of one BGP picture: shows it and exports and imports it as a PNG.
class LxBgpBgpPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxBgpBgpPage"; }
    // Loads widget/bgp/bgp.ui; the caller owns the page.
    static LxBgpBgpPage* create(BgpModule& module, const ItemData& item_data);
    LxBgpBgpPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, BgpModule& module,
                 const ItemData& item_data);
    ~LxBgpBgpPage() override;

    int64_t get_item_id() const { return item_id; }
    std::shared_ptr<const lanternox_files::Bgp> get_bgp() const { return bgp; }

    // What the export command does once a file was chosen: writes the picture as an indexed PNG,
    // adding ".png" when the name has no such extension. A failure shows the error box.
    void export_to(const std::string& file_name);
    // What the import command does once it was confirmed with OK: replaces the picture by the PNG
    // (nothing for an empty path) and marks the file modified and redraws; a refused picture shows
    // the error box and leaves the picture as it was, marking nothing.
    void import_from(const std::filesystem::path& file_name);

    Gtk::Dialog& export_dialog() { return *dialog_bg_export; }
    Gtk::Dialog& import_dialog() { return *dialog_bg_import; }

private:
    // The constructor's work after the widgets are found; a failure is kept for create() to throw.
    void build();
    void on_self_destroy();
    bool on_draw_area_draw(const Cairo::RefPtr<Cairo::Context>& context);
    void on_men_bg_export_activate();
    void on_men_bg_import_activate();
    void on_format_details_entire_clicked();
    void on_converter_tool_clicked();
    void on_men_tools_tessellar_activate();

    void reload_surface();
    Gtk::Window* parent_window();

    BgpModule& module;
    int64_t item_id;
    std::shared_ptr<lanternox_files::Bgp> bgp;
    Cairo::RefPtr<Cairo::ImageSurface> surface;

    Gtk::DrawingArea* draw_area = nullptr;
    Gtk::MenuItem* men_bg_import = nullptr;
    Gtk::MenuItem* men_bg_export = nullptr;
    Gtk::MenuItem* men_tools_tessellar = nullptr;
    Gtk::FileChooserButton* bg_import_file = nullptr;
    // Top-levels of the template: the page destroys them with itself.
    Gtk::Dialog* dialog_bg_export = nullptr;
    Gtk::Dialog* dialog_bg_import = nullptr;
    std::exception_ptr construction_error;
};

}  // namespace lanternox::bgp
