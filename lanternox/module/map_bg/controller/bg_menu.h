#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/module/tiled_img/tile_sheet_exchange.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox_files {
class Bpa;
class Bpc;
class Bpl;
}  // namespace lanternox_files

namespace Gtk {
class Entry;
class Switch;
class Widget;
}  // namespace Gtk

namespace lanternox::tiled_img {
class AbstractTileGraphicsProvider;
class AbstractTilePalettesProvider;
}  // namespace lanternox::tiled_img

namespace lanternox::map_bg {

class LxMapBgBgPage;

// The menu commands of a map background page: settings, size, image export and import, the chunk,
// tile and palette editors, animated tiles and palette animation. Every command that changes the
// map ends with the page's reload_all() and mark_as_modified(). The dialogs are the page's
// template's; each is shown modally and hidden again.
//
// The page speaks of layer 1 and 2; with two layers, layer 1 is BPC layer 1 and layer 2 BPC
// layer 0, with one layer, layer 1 is BPC layer 0 and layer 2 does not exist.
class BgMenuController : private tiled_img::TileSheetExchange::Host {
public:
    explicit BgMenuController(LxMapBgBgPage& parent);

    void on_men_map_settings_activate();
    void on_men_map_width_height_activate();
    void on_men_map_export_gif_activate();
    void on_men_map_export_activate();
    void on_men_map_import_activate();
    void on_men_chunks_layer1_edit_activate();
    void on_men_chunks_layer2_edit_activate();
    void on_men_chunks_layer1_export_activate();
    void on_men_chunks_layer1_import_activate();
    void on_men_chunks_layer2_export_activate();
    void on_men_chunks_layer2_import_activate();
    void on_men_tiles_layer1_export_activate();
    void on_men_tiles_layer1_import_activate();
    void on_men_tiles_layer2_export_activate();
    void on_men_tiles_layer2_import_activate();
    void on_men_tiles_ani_settings_activate();
    void on_men_tiles_ani_export_activate();
    void on_dialog_tiles_animated_export_export_btn_clicked();
    void on_dialog_tiles_animated_export_import_btn_clicked();
    void on_men_palettes_edit_activate();
    void on_men_palettes_ani_settings_activate();
    void on_palette_animation_enabled_state_set(bool state);
    void on_men_palettes_ani_edit_activate();

    // The size dialog's link: while it is on, a chunk entry sets its tile entry to three times its
    // whole number; switching it locks or frees the tile entries (and, on, sets both).
    static void on_map_width_chunks_changed(Gtk::Switch& map_wh_link, Gtk::Entry& map_width_tiles,
                                            Gtk::Entry& map_width_chunks);
    static void on_map_height_chunks_changed(Gtk::Switch& map_wh_link, Gtk::Entry& map_height_tiles,
                                             Gtk::Entry& map_height_chunks);
    static void on_map_wh_link_state_set(Gtk::Widget& map_wh_link_target, Gtk::Entry& map_width_tiles,
                                         Gtk::Entry& map_height_tiles, Gtk::Entry& map_width_chunks,
                                         Gtk::Entry& map_height_chunks, Gtk::Switch& map_wh_link, bool state);

    // What the file choosers ask for. SAVE_* and OPEN_PNG name a file, FOLDER a folder.
    enum class FileChoice { SAVE_PNG, OPEN_PNG, SAVE_GIF, FOLDER_SAVE, FOLDER_OPEN };

    // What the chunk editor gets for one BPC layer: its entries, a provider of its tiles, one of
    // its four animated-tile slots each (slots 1 to 4 for BPC layer 0, 5 to 8 for BPC layer 1;
    // null for an empty slot) and one of the palettes.
    struct ChunkEditorInput {
        std::vector<lanternox_files::TilemapEntry> mappings;
        std::shared_ptr<tiled_img::AbstractTileGraphicsProvider> tiles;
        std::array<std::shared_ptr<tiled_img::AbstractTileGraphicsProvider>, 4> animated;
        std::shared_ptr<tiled_img::AbstractTilePalettesProvider> palettes;
    };
    static ChunkEditorInput get_chunk_editor_provider(size_t layer, const std::shared_ptr<lanternox_files::Bpc>& bpc,
                                                      const std::shared_ptr<lanternox_files::Bpl>& bpl,
                                                      const std::vector<std::shared_ptr<lanternox_files::Bpa>>& bpas);

private:
    void edit_chunks(size_t bpc_layer);
    void reload_and_mark() override;
    // Asks for a file or folder under `title`; empty when cancelled.
    std::string choose(const std::string& title, FileChoice choice);
    // The chunk and tile sheets are exchanged through the page's dialogs and the message boxes.
    int run_dialog(Gtk::Dialog& dialog) override;
    std::string choose_png_to_save(const std::string& title) override;
    void show_error_box(const std::string& text) override;
    void show_failure(std::exception_ptr error, const std::string& what, const std::string& title) override;
    lximage::Image read_png(const std::string& path) override;
    // The BPC layer of page layer 2, or nothing (after the message) on a one-layer map.
    bool has_second_layer();
    void export_chunks(size_t bpc_layer);
    void import_chunks(size_t bpc_layer);
    void export_tiles(size_t bpc_layer);
    void import_tiles(size_t bpc_layer);
    // The slot the transfer dialog has selected, or nothing.
    std::optional<size_t> selected_transfer_slot();
    bool transfer_single_file();

    LxMapBgBgPage& parent;
    tiled_img::TileSheetExchange sheets{*this};
    std::vector<std::vector<Gtk::Entry*>> bpa_duration_entries;  // of the open settings dialog
};

}  // namespace lanternox::map_bg
