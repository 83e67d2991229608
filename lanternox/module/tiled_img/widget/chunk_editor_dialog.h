#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/dialog.h>
#include <sigc++/connection.h>

#include "lanternox/module/tiled_img/abstract_tile_graphics_provider.h"
#include "lanternox/module/tiled_img/abstract_tile_palettes_provider.h"
#include "lanternox/module/tiled_img/animation_context.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace Gtk {
class Box;
class Builder;
class ComboBox;
class DrawingArea;
class IconView;
class Label;
class ListStore;
class Switch;
class Window;
}  // namespace Gtk

namespace lanternox::tiled_img {

class DrawerTiled;
class DrawerTiledCellRenderer;

// Edits the tile-map entries of a list of 3x3 chunks: pick a chunk, one of its nine cells, then the
// cell's tile (a static tile or one of up to four animated-tile sets), palette and flips; chunks
// can be appended. Works on a copy of the entries; every view animates.
//
// Tile numbers: the static tiles take 0 to count() - 1, the tiles of each present animated set
// follow in slot order.
class LxChunkEditorDialog : public Gtk::Dialog {
public:
    using AnimatedSets = std::optional<std::array<std::shared_ptr<AbstractTileGraphicsProvider>, 4>>;

    static const char* class_name() { return "LxChunkEditorDialog"; }
    // Loads widget/tiled_img/chunk_editor.ui; the caller owns the dialog. Every tile surface is made
    // here, once. `animated_tile_graphics`: no value when the caller has no animated tiles, else
    // the four slots (null for an empty slot).
    static std::unique_ptr<LxChunkEditorDialog> create(Gtk::Window* parent_window,
                                                       const std::vector<lanternox_files::TilemapEntry>& incoming_mappings,
                                                       AbstractTileGraphicsProvider& tile_graphics,
                                                       AbstractTilePalettesProvider& palettes, int pal_ani_durations,
                                                       AnimatedSets animated_tile_graphics = std::nullopt,
                                                       int animated_tile_durations = 0);
    LxChunkEditorDialog(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, Gtk::Window* parent_window,
                        const std::vector<lanternox_files::TilemapEntry>& incoming_mappings,
                        AbstractTileGraphicsProvider& tile_graphics, AbstractTilePalettesProvider& palettes,
                        int pal_ani_durations, AnimatedSets animated_tile_graphics, int animated_tile_durations);
    ~LxChunkEditorDialog() override;

    // Sets up the views, runs the dialog modally and hides it. The edited entries on OK, otherwise
    // nothing.
    std::optional<std::vector<lanternox_files::TilemapEntry>> show_dialog();

    const std::vector<lanternox_files::TilemapEntry>& get_edited_mappings() const { return edited_mappings; }
    size_t get_current_tile_id() const { return current_tile_id; }
    // The first tile number of each animated slot; no value for an empty slot. Empty without
    // animated sets.
    const std::vector<std::optional<size_t>>& get_bpa_starts() const { return bpa_starts; }
    const AnimationContext::SurfaceTable& get_tile_surfaces() const { return tile_surfaces; }

    static constexpr int TILE_DIM = lanternox_files::BPC_TILE_DIM;

private:
    void build_surfaces(AbstractTileGraphicsProvider& tile_graphics);
    void init_static_tiles();
    void init_animated_tiles();
    void init_current_tile();
    void init_tiles_in_chunk();
    void init_chunks();
    DrawerTiledCellRenderer* add_tile_renderer(Gtk::IconView& view, bool chunk, double scale,
                                               const std::vector<lanternox_files::TilemapEntry>& mappings);
    void refresh_edited_views();
    void refresh_picker_views();

    void on_chunk_selection_changed();
    void on_cell_selection_changed();
    void on_tile_picker_selection_changed(Gtk::IconView* view);
    void on_combo_box_palettes_preview_changed();
    void on_combo_box_palettes_changed();
    bool on_flip_x_state_set(bool state);
    bool on_flip_y_state_set(bool state);
    void on_add_chunk_clicked();

    // Selects the row holding `value` in column 0 of `view` and scrolls to it; false when no row does.
    static bool select_value(Gtk::IconView& view, int value);
    static std::optional<int> selected_value(Gtk::IconView& view);

    AbstractTilePalettesProvider& palettes;
    int pal_ani_durations;
    int animated_tile_durations;
    std::vector<std::shared_ptr<AbstractTileGraphicsProvider>> animated_tile_graphics;  // empty without sets
    bool has_animated_sets;
    size_t static_count = 0;

    std::vector<lanternox_files::TilemapEntry> edited_mappings;
    AnimationContext::SurfaceTable tile_surfaces;
    std::vector<std::optional<size_t>> bpa_starts;
    std::vector<lanternox_files::TilemapEntry> dummy_tile_map;
    int current_tile_picker_palette = 0;
    size_t current_tile_id = 0;
    bool switching_tile = false;

    Glib::RefPtr<Gtk::ListStore> palette_ids;
    Gtk::ComboBox* combo_box_palettes_preview = nullptr;
    Gtk::ComboBox* combo_box_palettes = nullptr;
    Gtk::IconView* icon_view_chunk = nullptr;
    Gtk::IconView* icon_view_tiles_in_chunk = nullptr;
    Gtk::IconView* icon_view_static_tiles = nullptr;
    std::vector<Gtk::IconView*> bpa_views;
    Gtk::Switch* flip_x = nullptr;
    Gtk::Switch* flip_y = nullptr;
    Gtk::Label* tile_number_label = nullptr;
    Gtk::DrawingArea* current_tile = nullptr;
    Gtk::Box* bpas = nullptr;

    // Selection handlers of the views, cut before the views are taken down.
    std::vector<sigc::connection> view_connections;
    std::unique_ptr<DrawerTiled> current_tile_drawer;
    std::vector<DrawerTiledCellRenderer*> edited_renderers;  // chunk and cell views
    std::vector<DrawerTiledCellRenderer*> picker_renderers;  // static and animated pickers
};

}  // namespace lanternox::tiled_img
