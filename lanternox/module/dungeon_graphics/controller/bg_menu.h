#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glibmm/refptr.h>

#include "lanternox/module/tiled_img/tile_sheet_exchange.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace Gtk {
class Builder;
class Dialog;
class Entry;
class FileChooser;
class Switch;
}  // namespace Gtk

namespace lanternox_files {
class Dbg;
class Dpc;
class Dpci;
class Dpl;
class Dpla;
}  // namespace lanternox_files

namespace lanternox::tiled_img {
class AbstractTileGraphicsProvider;
class AbstractTilePalettesProvider;
}  // namespace lanternox::tiled_img

namespace lanternox::dungeon_graphics {

inline constexpr size_t FRAME_TIMES_PER_PALETTE = 16;

// The template children of a dungeon tileset or background page that the menu drives.
struct BgMenuWidgets {
    // The whole map's export and import: the background page only.
    Gtk::Dialog* dialog_map_export = nullptr;
    Gtk::Dialog* dialog_map_import = nullptr;
    Gtk::FileChooser* map_import_layer1_file = nullptr;
    Gtk::Dialog* dialog_chunks_export = nullptr;
    Gtk::Dialog* dialog_chunks_import = nullptr;
    Gtk::FileChooser* chunks_import_file = nullptr;
    Gtk::Switch* chunks_import_palettes = nullptr;
    Gtk::Dialog* dialog_tiles_export = nullptr;
    Gtk::Dialog* dialog_tiles_import = nullptr;
    Gtk::FileChooser* tiles_import_file = nullptr;
    Gtk::Dialog* dialog_palettes_animated_settings = nullptr;
    Gtk::Switch* palette_animation11_enabled = nullptr;
    Gtk::Switch* palette_animation12_enabled = nullptr;
    std::array<Gtk::Entry*, FRAME_TIMES_PER_PALETTE> palette_animation11_frame_time{};
    std::array<Gtk::Entry*, FRAME_TIMES_PER_PALETTE> palette_animation12_frame_time{};
};

// A page whose chunks, tiles and palettes the menu edits. The models are edited in place.
class BgMenuParent {
public:
    virtual ~BgMenuParent() = default;
    virtual std::shared_ptr<lanternox_files::Dpc> menu_dpc() = 0;
    virtual std::shared_ptr<lanternox_files::Dpci> menu_dpci() = 0;
    virtual std::shared_ptr<lanternox_files::Dpl> menu_dpl() = 0;
    virtual std::shared_ptr<lanternox_files::Dpla> menu_dpla() = 0;
    // The chunk map of a background; null for a tileset.
    virtual std::shared_ptr<lanternox_files::Dbg> menu_dbg() { return nullptr; }
    virtual int menu_pal_ani_durations() const = 0;
    virtual BgMenuWidgets& menu_widgets() = 0;
    // Rebuilds the page's images and views from the models.
    virtual void reload_all() = 0;
    virtual void mark_as_modified() = 0;
};

// Everything the menu asks of the user. The default runs the page's dialogs over the main window,
// the file choosers, message boxes, the chunk editor and the palette editor.
class BgMenuInteraction {
public:
    using NamedPalettes = std::vector<std::pair<std::string, lanternox_files::Palette>>;
    enum class Box { ERROR, WARNING };

    virtual ~BgMenuInteraction() = default;
    // Attaches the dialog to the main window, runs it and hides it; the response.
    virtual int run(Gtk::Dialog& dialog);
    // The file name to save under; nothing when the chooser was not accepted.
    virtual std::optional<std::string> choose_save_file(const std::string& title);
    // The same without a file filter.
    virtual std::optional<std::string> choose_save_file_without_filter(const std::string& title);
    virtual void show_box(Box kind, const std::string& text, const std::optional<std::string>& title);
    // An empty title is the error box's own.
    virtual void show_error(std::exception_ptr error, const std::string& text, const std::string& title);
    virtual std::optional<std::vector<lanternox_files::TilemapEntry>> edit_chunks(
        const std::vector<lanternox_files::TilemapEntry>& mappings, tiled_img::AbstractTileGraphicsProvider& tiles,
        tiled_img::AbstractTilePalettesProvider& palettes, int pal_ani_durations);
    virtual std::optional<std::vector<lanternox_files::Palette>> edit_palettes(const NamedPalettes& palettes,
                                                                              bool disable_color0,
                                                                              bool allow_adding_removing,
                                                                              bool show_make_unique_button);
};

// The chunk, tile, palette and palette-animation menus of the dungeon tileset and background
// pages. It owns no data: every command works on its parent's models and dialogs and, after a
// change, reloads the parent and marks it modified.
class BgMenuController : private tiled_img::TileSheetExchange::Host {
public:
    explicit BgMenuController(BgMenuParent& parent, std::unique_ptr<BgMenuInteraction> interaction = nullptr);
    ~BgMenuController() override;

    // The whole background as one PNG, and back (background pages only). An export that fails
    // is not caught here. An import the background cannot hold changes none of its models.
    // Connects the menu items every dungeon graphics page has (chunks, tiles, palettes, the
    // quantizer), found in `builder` by their ids; a background page adds its map items itself.
    void connect_menu_items(const Glib::RefPtr<Gtk::Builder>& builder);

    void on_men_map_export_activate();
    void on_men_map_import_activate();
    void on_men_chunks_layer1_edit_activate();
    void on_men_chunks_layer1_export_activate();
    void on_men_chunks_layer1_import_activate();
    void on_men_tiles_layer1_export_activate();
    void on_men_tiles_layer1_import_activate();
    void on_men_palettes_edit_activate();
    void on_men_palettes_ani_settings_activate();
    // Edits the frames of animated palette 0 (shown as palette 11) or 1 (palette 12).
    void edit_palette_ani(size_t ani_pal_id);

private:
    // The chunk and tile sheets are exchanged through the interaction.
    int run_dialog(Gtk::Dialog& dialog) override;
    std::string choose_png_to_save(const std::string& title) override;
    void show_error_box(const std::string& text) override;
    void show_failure(std::exception_ptr error, const std::string& what, const std::string& title) override;
    void reload_and_mark() override;

    BgMenuParent& parent;
    std::unique_ptr<BgMenuInteraction> interaction;
    tiled_img::TileSheetExchange sheets{*this};
};

// A frame time as typed: a whole number 0..65535 with blanks around it and a sign allowed;
// nothing for any other text.
std::optional<uint16_t> parse_frame_time(std::string_view text);

}  // namespace lanternox::dungeon_graphics
