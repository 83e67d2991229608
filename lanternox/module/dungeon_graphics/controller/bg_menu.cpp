/*
 * Handles the background editor's menu: exporting and importing the map, chunks and tiles as PNG,
 * editing chunks and palettes, and setting up and editing the palette animation. BgMenuController
 * reads and changes the model through the BgMenuParent accessors. Every dialog, file chooser and
 * message goes through a BgMenuInteraction, which the constructor supplies when none is given.
 * Once a change is in the model, reload_and_mark makes the parent reload its views and flag the
 * project as modified. Handlers that return early skip it and leave the model as it was.
 */
#include "lanternox/module/dungeon_graphics/controller/bg_menu.h"

#include <gtkmm/builder.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooser.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include "image/image.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/dungeon_graphics/dungeon_providers.h"
#include "lanternox/module/tiled_img/widget/chunk_editor_dialog.h"
#include "lanternox/module/tiled_img/widget/palette_editor_dialog.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/paths.h"
#include "lanternox_files/dungeon_bin/dbg.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dpla.h"

namespace lanternox::dungeon_graphics {

using lanternox_files::_;
using namespace lanternox_files;

// Only OverflowError is turned into an empty result, which the animation settings count as an
// invalid entry and store as 0. Anything else from_text throws goes on to the caller.
std::optional<uint16_t> parse_frame_time(std::string_view text) {
    try {
        return u16::from_text(text);
    } catch (const OverflowError&) {
        return std::nullopt;
    }
}

// The dialog is attached and transient to the main window when there is one, so it stays above it.
// Gtk::Dialog::run does not hide the dialog, so it is hidden here, and the same dialog object can
// run again later.
int BgMenuInteraction::run(Gtk::Dialog& dialog) {
    if (Gtk::Window* main_window = main_window_or_null()) {
        dialog.set_attached_to(*main_window);
        dialog.set_transient_for(*main_window);
    }
    const int response = dialog.run();
    dialog.hide();
    return response;
}

// Empty on cancel; otherwise the chosen path as a string.
std::optional<std::string> BgMenuInteraction::choose_save_file(const std::string& title) {
    const auto chosen = choose_path({.title = title,
                                     .action = ChooseAction::SAVE,
                                     .filters = {add_dialog_png_filter},
                                     .parent = main_window_or_null(),
                                     .accept_label = _("_Save"),
                                     .cancel_label = _("_Cancel")});
    if (!chosen) return std::nullopt;
    return chosen->string();
}

// Like choose_save_file, but without the PNG filter; the map export adds the extension itself.
std::optional<std::string> BgMenuInteraction::choose_save_file_without_filter(const std::string& title) {
    const auto chosen = choose_path({.title = title,
                                     .action = ChooseAction::SAVE,
                                     .parent = main_window_or_null(),
                                     .accept_label = _("_Save"),
                                     .cancel_label = _("_Cancel")});
    if (!chosen) return std::nullopt;
    return chosen->string();
}

void BgMenuInteraction::show_box(Box kind, const std::string& text, const std::optional<std::string>& title) {
    // ERROR gets the error icon and every other kind the warning icon; run blocks until the box is
    // dismissed.
    LanternoxMessageDialog message(main_window_or_null(), Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT,
                                   kind == Box::ERROR ? Gtk::MESSAGE_ERROR : Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK,
                                   text, {.title = title});
    message.set_position(Gtk::WIN_POS_CENTER);
    message.run();
}

void BgMenuInteraction::show_error(std::exception_ptr error, const std::string& text, const std::string& title) {
    // An empty title falls back to the generic error title.
    display_failure(error, title.empty() ? _("Lanternox - Error!") : title, text);
}

std::optional<std::vector<TilemapEntry>> BgMenuInteraction::edit_chunks(
    const std::vector<TilemapEntry>& mappings, tiled_img::AbstractTileGraphicsProvider& tiles,
    tiled_img::AbstractTilePalettesProvider& palettes, int pal_ani_durations) {
    // Returns what the dialog's show_dialog gives; the controller treats an empty optional as
    // cancel.
    auto dialog = tiled_img::LxChunkEditorDialog::create(main_window_or_null(), mappings, tiles, palettes,
                                                         pal_ani_durations);
    return dialog->show_dialog();
}

std::optional<std::vector<Palette>> BgMenuInteraction::edit_palettes(const NamedPalettes& palettes,
                                                                    bool disable_color0, bool allow_adding_removing,
                                                                    bool show_make_unique_button) {
    auto dialog = tiled_img::LxPaletteEditorDialog::create(main_window_or_null(), palettes, disable_color0,
                                                           allow_adding_removing, show_make_unique_button);
    return dialog->show_dialog();
}

// A null interaction is replaced by the default one, so interaction is never null after
// construction.
BgMenuController::BgMenuController(BgMenuParent& parent_, std::unique_ptr<BgMenuInteraction> interaction_)
    : parent(parent_),
      interaction(interaction_ ? std::move(interaction_) : std::make_unique<BgMenuInteraction>()) {}

BgMenuController::~BgMenuController() = default;

void BgMenuController::connect_menu_items(const Glib::RefPtr<Gtk::Builder>& builder) {
    // builder is captured by reference and used only during this call. Each handler captures this,
    // so the controller has to outlive the menu items it connects to.
    auto on_menu = [&builder](const char* id, auto handler) {
        Gtk::MenuItem* item = nullptr;
        builder_get_assert(builder, id, item);
        item->signal_activate().connect(handler);
    };
    on_menu("men_chunks_layer1_edit", [this] { on_men_chunks_layer1_edit_activate(); });
    on_menu("men_chunks_layer1_export", [this] { on_men_chunks_layer1_export_activate(); });
    on_menu("men_chunks_layer1_import", [this] { on_men_chunks_layer1_import_activate(); });
    on_menu("men_tiles_layer1_export", [this] { on_men_tiles_layer1_export_activate(); });
    on_menu("men_tiles_layer1_import", [this] { on_men_tiles_layer1_import_activate(); });
    on_menu("men_palettes_edit", [this] { on_men_palettes_edit_activate(); });
    on_menu("men_palettes_ani_settings", [this] { on_men_palettes_ani_settings_activate(); });
    // The "11" and "12" items edit animated palettes 0 and 1.
    on_menu("men_palettes_ani_edit_11", [this] { edit_palette_ani(0); });
    on_menu("men_palettes_ani_edit_12", [this] { edit_palette_ani(1); });
    on_menu("men_tools_tessellar",
            [] { show_tessellar_dialog(static_cast<int>(DPL_MAX_PAL), static_cast<int>(DPL_PAL_LEN)); });
}

void BgMenuController::reload_and_mark() {
    // The parent reloads first, then the project is marked modified.
    parent.reload_all();
    parent.mark_as_modified();
}

int BgMenuController::run_dialog(Gtk::Dialog& dialog) {
    return interaction->run(dialog);
}

std::string BgMenuController::choose_png_to_save(const std::string& title) {
    // Cancel gives an empty string.
    return interaction->choose_save_file(title).value_or("");
}

void BgMenuController::show_error_box(const std::string& text) {
    interaction->show_box(BgMenuInteraction::Box::ERROR, text, std::nullopt);
}

void BgMenuController::show_failure(std::exception_ptr error, const std::string& what, const std::string& title) {
    interaction->show_error(error, what, title);
}

void BgMenuController::on_men_map_export_activate() {
    BgMenuWidgets& widgets = parent.menu_widgets();
    auto dbg = parent.menu_dbg();
    // Without a loaded map or its options dialog, the handler does nothing.
    if (!dbg || !widgets.dialog_map_export) return;
    if (interaction->run(*widgets.dialog_map_export) != Gtk::RESPONSE_OK) return;
    auto chosen = interaction->choose_save_file_without_filter(_("Export PNG of map..."));
    // A cancelled or empty choice exports nothing.
    if (!chosen || chosen->empty()) return;
    try {
        // The image is built from the current chunks, tiles and palettes, and saved with ".png"
        // added if the name lacks it.
        dbg->to_image(*parent.menu_dpc(), *parent.menu_dpci(), parent.menu_dpl()->palettes)
            .save_png(add_extension_if_missing(*chosen, "png"));
    } catch (const std::exception& error) {
        interaction->show_error(std::current_exception(), error.what(), _("Error exporting the map."));
    }
}

void BgMenuController::on_men_map_import_activate() {
    BgMenuWidgets& widgets = parent.menu_widgets();
    auto dbg = parent.menu_dbg();
    if (!dbg || !widgets.dialog_map_import) return;
    // Clears the previous choice, so an old file name is not picked up again.
    widgets.map_import_layer1_file->unselect_all();
    if (interaction->run(*widgets.dialog_map_import) != Gtk::RESPONSE_OK) return;
    const std::string file_name = widgets.map_import_layer1_file->get_filename();
    // No file chosen: nothing is imported.
    if (file_name.empty()) return;
    try {
        // All or nothing: the map, chunks, tiles and palettes change together or stay.
        dbg->from_image(*parent.menu_dpc(), *parent.menu_dpci(), *parent.menu_dpl(),
                        lximage::Image::read_png_file(file_name), true);
    } catch (const std::exception& error) {
        // Nothing changed: nothing to reload or mark.
        interaction->show_error(std::current_exception(), error.what(), "");
        return;
    }
    reload_and_mark();
}

void BgMenuController::on_men_chunks_layer1_edit_activate() {
    auto dpc = parent.menu_dpc();
    // Every chunk's entries are flattened in chunk order into one list for the editor,
    // DPC_TILING_DIM squared entries per chunk.
    std::vector<TilemapEntry> mappings;
    mappings.reserve(dpc->chunks.size() * DPC_TILING_DIM * DPC_TILING_DIM);
    for (const DpcChunk& chunk : dpc->chunks) mappings.insert(mappings.end(), chunk.begin(), chunk.end());
    DungeonTilesProvider tiles(parent.menu_dpci());
    DungeonPalettesProvider palettes(parent.menu_dpl(), parent.menu_dpla());
    auto edited = interaction->edit_chunks(mappings, tiles, palettes, parent.menu_pal_ani_durations());
    // Cancel or an empty result leaves the chunks as they were.
    if (!edited || edited->empty()) return;
    const size_t per_chunk = DPC_TILING_DIM * DPC_TILING_DIM;
    // Integer division drops a trailing partial chunk: if per_chunk were 9, 20 edited entries
    // would give 2 chunks, and the last 2 entries would go.
    std::vector<DpcChunk> chunks(edited->size() / per_chunk);
    for (size_t c = 0; c < chunks.size(); ++c) {
        for (size_t i = 0; i < per_chunk; ++i) chunks[c][i] = (*edited)[c * per_chunk + i];
    }
    // Replaces the whole chunk list, so the number of chunks may change.
    dpc->chunks = std::move(chunks);
    reload_and_mark();
}

void BgMenuController::on_men_chunks_layer1_export_activate() {
    // The lambda builds the sheet only when export_sheet calls it, from the model as it is at that
    // time.
    sheets.export_sheet(
        *parent.menu_widgets().dialog_chunks_export, _("Export PNG of chunks..."), _("Error exporting the tileset."),
        [this] { return parent.menu_dpc()->chunks_to_image(*parent.menu_dpci(), parent.menu_dpl()->palettes, 16); });
}

void BgMenuController::on_men_tiles_layer1_export_activate() {
    sheets.export_sheet(*parent.menu_widgets().dialog_tiles_export, _("Export PNG of tiles..."),
                        _("Error exporting the tileset."),
                        [this] { return parent.menu_dpci()->tiles_to_image(parent.menu_dpl()->palettes, 16); });
}

void BgMenuController::on_men_chunks_layer1_import_activate() {
    BgMenuWidgets& widgets = parent.menu_widgets();
    sheets.import_sheet(*widgets.dialog_chunks_import, *widgets.chunks_import_file, _("Error importing the tileset."),
                        [this, &widgets](const lximage::Image& image) {
                            // The chunks, tiles and palettes change together or not at all.
                            Dpc converted = *parent.menu_dpc();
                            // The conversion writes into a copy, so if image_to_chunks throws, the
                            // chunks, tiles and palettes are all left untouched.
                            auto [tiles, palettes] = converted.image_to_chunks(image);
                            parent.menu_dpc()->chunks = std::move(converted.chunks);
                            parent.menu_dpci()->tiles = std::move(tiles);
                            // The palettes change only when the checkbox is active; the new chunks
                            // and tiles are kept either way.
                            if (widgets.chunks_import_palettes->get_active()) {
                                parent.menu_dpl()->palettes = std::move(palettes);
                            }
                        });
}

void BgMenuController::on_men_tiles_layer1_import_activate() {
    BgMenuWidgets& widgets = parent.menu_widgets();
    // image_to_tiles writes straight into the tiles of the model.
    sheets.import_sheet(*widgets.dialog_tiles_import, *widgets.tiles_import_file, _("Error importing the tileset."),
                        [this](const lximage::Image& image) { parent.menu_dpci()->image_to_tiles(image); });
}

void BgMenuController::on_men_palettes_edit_activate() {
    auto dpl = parent.menu_dpl();
    BgMenuInteraction::NamedPalettes tabs;
    // One tab per palette, named by its index starting at "0".
    for (size_t i = 0; i < dpl->palettes.size(); ++i) tabs.emplace_back(std::to_string(i), dpl->palettes[i]);
    // Colour 0 is disabled, palettes cannot be added or removed, and the make-unique button is
    // shown.
    auto edited = interaction->edit_palettes(tabs, true, false, true);
    if (!edited) return;
    // The edited list replaces every palette at once.
    dpl->palettes = std::move(*edited);
    reload_and_mark();
}

void BgMenuController::on_men_palettes_ani_settings_activate() {
    BgMenuWidgets& widgets = parent.menu_widgets();
    auto dpla = parent.menu_dpla();
    // Switch p and entry row p belong to animated palette p.
    const std::array<Gtk::Switch*, DPLA_ANIMATED_PALETTES> switches{widgets.palette_animation11_enabled,
                                                                    widgets.palette_animation12_enabled};
    const std::array<const std::array<Gtk::Entry*, FRAME_TIMES_PER_PALETTE>*, DPLA_ANIMATED_PALETTES> entries{
        &widgets.palette_animation11_frame_time, &widgets.palette_animation12_frame_time};
    for (size_t p = 0; p < DPLA_ANIMATED_PALETTES; ++p) {
        switches[p]->set_active(dpla->has_for_palette(p));
        for (size_t c = 0; c < FRAME_TIMES_PER_PALETTE; ++c) {
            // Durations are stored flat, FRAME_TIMES_PER_PALETTE per palette: entry c of palette 1
            // sits at FRAME_TIMES_PER_PALETTE + c. When the list is too short, the entry shows 0.
            const size_t k = p * FRAME_TIMES_PER_PALETTE + c;
            const uint16_t duration =
                k < dpla->durations_per_frame_for_colors.size() ? dpla->durations_per_frame_for_colors[k] : 0;
            (*entries[p])[c]->set_text(std::to_string(duration));
        }
    }
    // Cancelling leaves the dpla untouched.
    if (interaction->run(*widgets.dialog_palettes_animated_settings) != Gtk::RESPONSE_OK) return;

    std::vector<uint16_t> durations = dpla->durations_per_frame_for_colors;
    // Resized so that every index written below exists; values past the edited ones are kept, or
    // filled with 0.
    durations.resize(DPLA_COLOR_COUNT);
    bool had_errors = false;
    for (size_t p = 0; p < DPLA_ANIMATED_PALETTES; ++p) {
        // The enabled state is applied even when some entries are invalid.
        if (switches[p]->get_active()) {
            dpla->enable_for_palette(p);
        } else {
            dpla->disable_for_palette(p);
        }
        for (size_t c = 0; c < FRAME_TIMES_PER_PALETTE; ++c) {
            auto value = parse_frame_time((*entries[p])[c]->get_text().raw());
            // An invalid entry stores 0, and a single warning follows once all entries are read.
            if (!value) had_errors = true;
            durations[p * FRAME_TIMES_PER_PALETTE + c] = value.value_or(0);
        }
    }
    dpla->durations_per_frame_for_colors = std::move(durations);
    if (had_errors) {
        interaction->show_box(BgMenuInteraction::Box::WARNING,
                              _("Some values were invalid (not a number). They were replaced with 0."),
                              _("Warning!"));
    }
    reload_and_mark();
}

void BgMenuController::edit_palette_ani(size_t ani_pal_id) {
    auto dpla = parent.menu_dpla();
    // An index past the animated palettes, or a palette whose animation is disabled, only gets an
    // error box.
    if (ani_pal_id >= DPLA_ANIMATED_PALETTES || !dpla->has_for_palette(ani_pal_id)) {
        interaction->show_box(BgMenuInteraction::Box::ERROR, _("Palette Animation is not enabled for this palette."),
                              _("Warning!"));
        return;
    }
    // dpla->colors holds one list per animated colour, DPLA_COLORS_PER_PALETTE of them per
    // palette, each list being the colour's frames as r, g, b bytes. The frame count comes from
    // the first colour: 6 bytes give 2 frames.
    const size_t first = ani_pal_id * DPLA_COLORS_PER_PALETTE;
    const size_t frames = dpla->colors.at(first).size() / 3;
    BgMenuInteraction::NamedPalettes tabs;
    for (size_t f = 0; f < frames; ++f) {
        Palette palette;
        palette.reserve(DPLA_COLORS_PER_PALETTE * 3);
        for (size_t c = 0; c < DPLA_COLORS_PER_PALETTE; ++c) {
            const auto& colour = dpla->colors.at(first + c);
            // Transposed into one palette per frame; a colour with fewer bytes is padded with 0.
            for (size_t k = 0; k < 3; ++k) palette.push_back(f * 3 + k < colour.size() ? colour[f * 3 + k] : 0);
        }
        // The tabs are named "F1", "F2" and so on.
        tabs.emplace_back("F" + std::to_string(f + 1), std::move(palette));
    }
    // Colour 0 stays editable, frames can be added or removed, and there is no make-unique button.
    auto edited = interaction->edit_palettes(tabs, false, true, false);
    if (!edited) return;
    // Edited in a copy: if at() throws, dpla->colors is unchanged.
    auto colors = dpla->colors;
    // The colour count comes from the first frame's length, capped at DPLA_COLORS_PER_PALETTE. No
    // frames means nothing is written, and colours past the count keep their old frames.
    const size_t colour_count = edited->empty() ? 0 : std::min(edited->front().size() / 3, DPLA_COLORS_PER_PALETTE);
    for (size_t c = 0; c < colour_count; ++c) {
        std::vector<uint8_t> animation;
        animation.reserve(edited->size() * 3);
        for (const Palette& frame : *edited) {
            // Transposed back: each colour gets 3 bytes per edited frame, so its frame count
            // follows the number of edited tabs; missing bytes become 0.
            for (size_t k = 0; k < 3; ++k) animation.push_back(c * 3 + k < frame.size() ? frame[c * 3 + k] : 0);
        }
        colors.at(first + c) = std::move(animation);
    }
    dpla->colors = std::move(colors);
    reload_and_mark();
}

}  // namespace lanternox::dungeon_graphics
