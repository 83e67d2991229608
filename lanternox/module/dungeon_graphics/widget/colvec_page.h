#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <cairomm/refptr.h>
#include <cairomm/surface.h>
#include <glibmm/refptr.h>
#include <gtkmm/paned.h>
#include <sigc++/connection.h>

#include "lanternox/core/types/item_data.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"

namespace Gtk {
class Builder;
class ComboBox;
class DrawingArea;
class ListStore;
}  // namespace Gtk

namespace lanternox_files {
class Colvec;
class Dma;
class Dpc;
class Dpci;
class Dpl;
class Dpla;
}  // namespace lanternox_files

namespace lanternox::dungeon_graphics {

class DungeonGraphicsModule;

// What the colour map page asks of the user; tests answer instead.
class ColvecInteraction {
public:
    virtual ~ColvecInteraction() = default;
    virtual std::optional<std::string> choose_export_file(const std::string& title);
    virtual std::optional<std::string> choose_import_file(const std::string& title);
    virtual void show_error(std::exception_ptr error, const std::string& text, const std::string& title);
    virtual void show_info(const std::string& text);
};

// The weather colour maps: the map of a chosen weather, enlarged, beside a chosen tileset's first
// rule sheet recoloured with it; export and import of the map as a PNG image.
class LxDungeonGraphicsColvecPage : public Gtk::Paned, public WholePage {
public:
    static const char* class_name() { return "LxDungeonGraphicsColvecPage"; }
    static constexpr int ZOOM = 16;

    // Loads widget/dungeon_graphics/colvec.ui; the caller owns the page. The item data is not read.
    static LxDungeonGraphicsColvecPage* create(DungeonGraphicsModule& module, const ItemData& item_data);
    LxDungeonGraphicsColvecPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                DungeonGraphicsModule& module, const ItemData& item_data);
    ~LxDungeonGraphicsColvecPage() override;

    void on_export_clicked();
    void on_import_clicked();
    void on_info_clicked();
    void set_interaction(std::unique_ptr<ColvecInteraction> interaction);

    Gtk::ComboBox& weather_choice() { return *weather; }
    Gtk::ComboBox& tileset_choice() { return *tileset; }
    const Cairo::RefPtr<Cairo::ImageSurface>& colormap_surface() const { return colormap; }
    const Cairo::RefPtr<Cairo::ImageSurface>& preview_surface() const { return surface; }
    // How often both pictures were rendered since the page was made.
    size_t render_count() const { return renders; }

private:
    void on_weather_changed();
    void on_tileset_changed();
    void load_tileset(size_t i);
    void reinit_image();
    size_t active_weather() const;
    static bool draw_surface(const Cairo::RefPtr<Cairo::Context>& cr, const Cairo::RefPtr<Cairo::ImageSurface>& image);

    DungeonGraphicsModule& module;
    std::shared_ptr<lanternox_files::Colvec> colvec;
    std::shared_ptr<lanternox_files::Dma> dma;
    std::shared_ptr<lanternox_files::Dpl> dpl;
    std::shared_ptr<lanternox_files::Dpla> dpla;
    std::shared_ptr<lanternox_files::Dpc> dpc;
    std::shared_ptr<lanternox_files::Dpci> dpci;
    Cairo::RefPtr<Cairo::ImageSurface> colormap;
    Cairo::RefPtr<Cairo::ImageSurface> surface;
    bool suppress_signals = true;
    size_t renders = 0;
    std::unique_ptr<ColvecInteraction> interaction;
    std::vector<sigc::connection> connections;

    Gtk::ComboBox* weather = nullptr;
    Gtk::ComboBox* tileset = nullptr;
    Gtk::DrawingArea* colormap_area = nullptr;
    Gtk::DrawingArea* preview_area = nullptr;
};

}  // namespace lanternox::dungeon_graphics
