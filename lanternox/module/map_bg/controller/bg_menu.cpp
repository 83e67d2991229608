/*
 * Runs the chunk editor and the two palette editors for a map background page. Each command builds
 * its dialog input from the page's current BPC, BPL and BPA models and shows the dialog modally.
 * Only when the dialog returns an edited result does it write that result back into the model,
 * then call the page's reload_all() and mark_as_modified(). A cancelled dialog leaves every model
 * untouched.
 */
#include "lanternox/module/map_bg/controller/bg_menu.h"

#include <gtkmm/window.h>

#include <string>
#include <utility>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/module/map_bg/map_bg_animated_tile_provider.h"
#include "lanternox/module/map_bg/map_bg_palette_provider.h"
#include "lanternox/module/map_bg/map_bg_static_tile_provider.h"
#include "lanternox/module/map_bg/widget/bg_page.h"
#include "lanternox/module/tiled_img/widget/chunk_editor_dialog.h"
#include "lanternox/module/tiled_img/widget/palette_editor_dialog.h"
#include "lanternox_files/bma/bma.h"
#include "lanternox_files/bpc/bpc.h"
#include "lanternox_files/bpl/bpl.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::map_bg {

using lanternox_files::_;

namespace {

// A modal OK box over the main window, centred; it returns only once the user closes it.
void show_menu_error(const std::string& text, const MessageDialogOptions& options = {}) {
    LanternoxMessageDialog message(main_window_or_null(), Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT,
                                   Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, text, options);
    message.set_position(Gtk::WIN_POS_CENTER);
    message.run();
}

}  // namespace

BgMenuController::BgMenuController(LxMapBgBgPage& parent_) : parent(parent_) {}

void BgMenuController::reload_and_mark() {
    parent.reload_all();
    parent.mark_as_modified();
}

BgMenuController::ChunkEditorInput BgMenuController::get_chunk_editor_provider(
    size_t layer, const std::shared_ptr<lanternox_files::Bpc>& bpc, const std::shared_ptr<lanternox_files::Bpl>& bpl,
    const std::vector<std::shared_ptr<lanternox_files::Bpa>>& bpas) {
    ChunkEditorInput input;
    // The chunk editor works on a copy of the layer's entries. The BPC only changes when
    // edit_chunks writes the result back. at() throws for a layer index the BPC does not have.
    input.mappings = bpc->layers.at(layer).tilemap;
    input.tiles = std::make_shared<MapBgStaticTileProvider>(bpc, layer);
    for (size_t slot = 0; slot < input.animated.size(); ++slot) {
        // Four animated slots per BPC layer. For example, layer 1, slot 2 reads bpas[1 * 4 + 2] =
        // bpas[6]. A slot whose BPA is missing or null stays null.
        const size_t index = layer * input.animated.size() + slot;
        if (index < bpas.size() && bpas[index]) input.animated[slot] = std::make_shared<MapBgAnimatedTileProvider>(bpas[index]);
    }
    input.palettes = std::make_shared<MapBgPaletteProvider>(bpl);
    return input;
}

void BgMenuController::edit_chunks(size_t bpc_layer) {
    const auto& bpc = parent.get_bpc();
    auto input = get_chunk_editor_provider(bpc_layer, bpc, parent.get_bpl(), parent.get_bpas());
    auto dialog = tiled_img::LxChunkEditorDialog::create(main_window_or_null(), input.mappings, *input.tiles,
                                                         *input.palettes, parent.preparation().pal_ani_durations,
                                                         input.animated, parent.preparation().bpa_durations);
    // Empty when the dialog is cancelled; otherwise it holds the edited entry list.
    auto edited = dialog->show_dialog();
    // The dialog is released before the BPC is changed and the page reloads.
    dialog.reset();
    if (!edited) return;
    auto& layer = bpc->layers.at(bpc_layer);
    // New chunks raise the count; it is never lowered.
    const size_t chunks = edited->size() / 9;
    if (chunks > layer.chunk_tilemap_len) layer.chunk_tilemap_len = static_cast<uint16_t>(chunks);
    layer.tilemap = std::move(*edited);
    reload_and_mark();
}

void BgMenuController::on_men_chunks_layer1_edit_activate() {
    // With two layers, page layer 1 is BPC layer 1; with one layer it is BPC layer 0.
    edit_chunks(parent.get_bma()->number_of_layers > 1 ? 1 : 0);
}

void BgMenuController::on_men_chunks_layer2_edit_activate() {
    if (parent.get_bma()->number_of_layers < 2) {
        show_menu_error(_("This map has no second layer."));
        return;
    }
    edit_chunks(0);
}

void BgMenuController::on_men_palettes_edit_activate() {
    const auto& bpl = parent.get_bpl();
    tiled_img::LxPaletteEditorDialog::NamedPalettes tabs;
    // One tab per real palette, named by its index from 0.
    const auto real = bpl->get_real_palettes();
    for (size_t i = 0; i < real.size(); ++i) tabs.emplace_back(std::to_string(i), real[i]);
    auto dialog = tiled_img::LxPaletteEditorDialog::create(main_window_or_null(), tabs);
    auto edited = dialog->show_dialog();
    dialog.reset();
    if (!edited) return;
    // The edited set replaces the BPL's palettes through set_palettes() in one step.
    bpl->set_palettes(*edited);
    reload_and_mark();
}

void BgMenuController::on_men_palettes_ani_edit_activate() {
    const auto& bpl = parent.get_bpl();
    // A BPL without palette animation gets a warning box instead of the editor.
    if (!bpl->has_palette_animation) {
        show_menu_error(_("Palette Animation is not enabled."), {.title = _("Warning!")});
        return;
    }
    tiled_img::LxPaletteEditorDialog::NamedPalettes tabs;
    for (size_t i = 0; i < bpl->animation_palette.size(); ++i) {
        // Tabs are named F1, F2, ... after the frames of the animation palette.
        tabs.emplace_back("F" + std::to_string(i + 1), bpl->animation_palette[i]);
    }
    auto dialog = tiled_img::LxPaletteEditorDialog::create(main_window_or_null(), tabs, false, true, false);
    auto edited = dialog->show_dialog();
    dialog.reset();
    if (!edited) return;
    // The edited frames replace the whole list, so their number may differ from before.
    bpl->animation_palette = std::move(*edited);
    reload_and_mark();
}

}  // namespace lanternox::map_bg
