#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include "lanternox/core/types/item_data.h"
#include "lanternox/module/dungeon_graphics/chunk_images.h"
#include "lanternox/module/dungeon_graphics/controller/bg_menu.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"

namespace Gtk {
class Builder;
class CheckButton;
class ComboBox;
class ComboBoxText;
class IconView;
class Label;
class Image;
class ListStore;
class Notebook;
class Widget;
}  // namespace Gtk

namespace lanternox_files {
class Dma;
enum class DmaType : uint8_t;
}  // namespace lanternox_files

namespace lxgrix {
class ExplorersGrix;
}

namespace lanternox::dungeon_graphics {

class DungeonGraphicsModule;
class DungeonChunkCellDrawer;

// What the exchange tab's buttons ask of the user and of the main window; tests answer instead.
class TilesetExchangeInteraction {
public:
    virtual ~TilesetExchangeInteraction() = default;
    // A folder to export into; nothing when cancelled.
    virtual std::optional<std::string> choose_export_folder(const std::string& title);
    // The package document to import; nothing when cancelled.
    virtual std::optional<std::string> choose_import_file(const std::string& title);
    virtual void show_info(const std::string& text, const std::string& title);
    virtual void show_success(const std::string& text, const std::string& title);
    virtual void show_error(std::exception_ptr error, const std::string& text, const std::string& title);
    virtual void open_help(const std::string& url);
    // Builds the shown view again from the models (this page goes away).
    virtual void reload_view();
};

// The view of one dungeon tileset: its rules (which chunk the game draws for a floor, wall or
// water cell given its neighbours, in three variations, and the extra rules), its secondary
// terrain, and the menus that edit its chunks, tiles and palettes. The five models are the
// container's own: every edit changes them in place and marks the tileset.
class LxDungeonGraphicsTilesetPage : public Gtk::Box, public BgMenuParent, public WholePage {
public:
    static const char* class_name() { return "LxDungeonGraphicsTilesetPage"; }
    static constexpr int RULES_TAB = 1;
    static constexpr size_t EXTRA_RULES = 48;

    // Loads widget/dungeon_graphics/tileset.ui; the caller owns the page. The item data is the
    // tileset number.
    static LxDungeonGraphicsTilesetPage* create(DungeonGraphicsModule& module, const ItemData& item_data);
    LxDungeonGraphicsTilesetPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                 DungeonGraphicsModule& module, const ItemData& item_data);
    ~LxDungeonGraphicsTilesetPage() override;

    // Rebuilds the chunk images and refills every view from the models.
    void reload_all() override;
    void mark_as_modified() override;

    std::shared_ptr<lanternox_files::Dpc> menu_dpc() override { return dpc; }
    std::shared_ptr<lanternox_files::Dpci> menu_dpci() override { return dpci; }
    std::shared_ptr<lanternox_files::Dpl> menu_dpl() override { return dpl; }
    std::shared_ptr<lanternox_files::Dpla> menu_dpla() override { return dpla; }
    int menu_pal_ani_durations() const override { return images.pal_ani_durations; }
    BgMenuWidgets& menu_widgets() override { return widgets; }

    // The exchange tab: export the tileset as a package into a folder, import one, read about it.
    void on_exchange_export_clicked();
    void on_exchange_import_clicked();
    void on_exchange_help_clicked();
    void set_exchange_interaction(std::unique_ptr<TilesetExchangeInteraction> interaction);
    // Where the help on the package format is read.
    static std::string exchange_help_url();
    // The preview of the exchange tab: the first variation's sheet; null until a tab other than
    // the rules tab was shown.
    Gtk::Image* exchange_preview_image() const { return preview_image; }

    // The tab the next tileset page opens on.
    static int last_open_tab() { return last_tab; }

    const ChunkImages& chunk_images() const { return images; }
    BgMenuController& menu() { return *menu_controller; }
    // Variation views 1, 2, 3, the extra rules view, the chunk picker.
    const std::vector<DungeonChunkCellDrawer*>& renderers() const { return chunk_renderers; }
    Gtk::IconView& variation_view(size_t v) { return *variation_views.at(v - 1); }
    Gtk::IconView& extra_rules_view() { return *extra_view; }
    Gtk::IconView& chunk_picker() { return *picker_view; }
    Gtk::Notebook& notebook() { return *tileset_notebook; }

private:
    void connect_signals(const Glib::RefPtr<Gtk::Builder>& builder);
    void build_chunk_images();
    DungeonChunkCellDrawer* add_renderer(Gtk::IconView& view, bool selection_draw_solid);
    lanternox_files::DmaType solid_type() const;
    void fill_variation_views();
    void fill_extra_rules_view();
    void fill_chunk_picker();
    void fill_secondary_terrain();
    std::optional<int> picked_chunk() const;
    static std::optional<int> selected_position(Gtk::IconView& view);

    void on_rule_cell_toggled(size_t cell);
    void on_solid_type_changed();
    void on_variation_selection_changed(size_t v);
    void on_extra_selection_changed();
    void on_secondary_terrain_changed();
    void on_switch_page(Gtk::Widget* page, guint page_number);
    void start_renderers();
    void stop_renderers();
    void show_exchange_preview();
    void export_package(const std::string& folder);

    static int last_tab;

    DungeonGraphicsModule& module;
    size_t item_id;
    std::shared_ptr<lanternox_files::Dma> dma;
    std::shared_ptr<lanternox_files::Dpl> dpl;
    std::shared_ptr<lanternox_files::Dpla> dpla;
    std::shared_ptr<lanternox_files::Dpc> dpc;
    std::shared_ptr<lanternox_files::Dpci> dpci;
    // Cell i of the neighbourhood at [i / 3][i % 3]; true is solid (wall or water). Only chooses
    // what the variation views show.
    std::vector<std::vector<bool>> rules = std::vector<std::vector<bool>>(3, std::vector<bool>(3, false));
    ChunkImages images;
    std::vector<DungeonChunkCellDrawer*> chunk_renderers;
    std::unique_ptr<BgMenuController> menu_controller;
    std::vector<sigc::connection> connections;
    // Set while the page fills its widgets: refilling a store fires selection changes.
    bool suppress_signals = true;

    BgMenuWidgets widgets;
    std::array<Gtk::CheckButton*, 9> rule_cells{};
    std::array<Gtk::IconView*, 3> variation_views{};
    std::array<Glib::RefPtr<Gtk::ListStore>, 3> variation_stores;
    Gtk::IconView* extra_view = nullptr;
    Glib::RefPtr<Gtk::ListStore> extra_store;
    Gtk::IconView* picker_view = nullptr;
    Glib::RefPtr<Gtk::ListStore> picker_store;
    Gtk::ComboBoxText* solid_type_choice = nullptr;
    Gtk::ComboBox* secondary_terrain = nullptr;
    Gtk::Notebook* tileset_notebook = nullptr;
    Gtk::Label* rules_heading = nullptr;
    Gtk::Label* exchange_heading = nullptr;
    Gtk::Box* exchange_preview = nullptr;
    Gtk::Image* preview_image = nullptr;
    // The exporter of the tileset as the exchange tab last showed it; none before that.
    std::unique_ptr<lxgrix::ExplorersGrix> exporter;
    std::unique_ptr<TilesetExchangeInteraction> exchange_interaction;
};

}  // namespace lanternox::dungeon_graphics
