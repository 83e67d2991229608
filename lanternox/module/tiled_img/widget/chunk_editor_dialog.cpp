/*
 * Edits a copy of a chunk tilemap in a modal dialog. The dialog holds a chunk view, the nine cells
 * of the selected chunk, a large preview of the selected cell, and pickers for static tiles and up
 * to four animated-tile slots. Surfaces for every palette, palette-animation frame and tile are
 * built once in the constructor, and every renderer receives that one table. Selecting a chunk
 * refills the cell view, and selecting a cell loads its tile, palette and flips into the controls.
 * The picker, combo and switch handlers write back into edited_mappings and redraw. show_dialog
 * builds the views and returns the edited list only on OK.
 */
#include "lanternox/module/tiled_img/widget/chunk_editor_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/iconview.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <string>
#include <utility>

#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/tiled_img/drawer_tiled.h"
#include "lanternox/module/tiled_img/drawer_tiled_cell_renderer.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::tiled_img {

using lanternox_files::_;
using lanternox_files::Palette;
using lanternox_files::TilemapEntry;

namespace {

// Entries per chunk; a chunk's entries are consecutive in the mapping list, starting at a multiple
// of nine.
constexpr size_t CHUNK_ENTRIES = 9;

// Both column records add an int index as their first column, so index_columns().index reads
// column 0 of either kind of store. The renderers and selected_value rely on this.
struct IndexColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<int> index;
    IndexColumns() { add(index); }
};
// Built on the first call and shared afterwards.
const IndexColumns& index_columns() {
    static const IndexColumns columns;
    return columns;
}

// Tile pickers: the tile number, and the same as the text under the tile.
struct TileColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<int> index;
    Gtk::TreeModelColumn<Glib::ustring> text;
    TileColumns() {
        add(index);
        add(text);
    }
};
const TileColumns& tile_columns() {
    static const TileColumns columns;
    return columns;
}

// The 8x8 tile `tile` of an image holding one tile per row of tiles, as a surface; null when the
// image is too short to hold it.
AnimationContext::Surface tile_surface(const lximage::Image& image, size_t tile) {
    // Tile t starts t tiles down. For example, tile 2 needs an image at least 3 * TILE_DIM rows
    // tall.
    const int top = static_cast<int>(tile) * LxChunkEditorDialog::TILE_DIM;
    if (top + LxChunkEditorDialog::TILE_DIM > image.height() || image.width() < LxChunkEditorDialog::TILE_DIM) {
        return {};
    }
    // Only the leftmost TILE_DIM columns are taken.
    return image_to_cairo_surface(image.crop(0, top, LxChunkEditorDialog::TILE_DIM, LxChunkEditorDialog::TILE_DIM));
}

// A one-level path addresses a row of a flat list store.
Gtk::TreeModel::Path path_of(int row) {
    Gtk::TreeModel::Path path;
    path.push_back(row);
    return path;
}

}  // namespace

std::unique_ptr<LxChunkEditorDialog> LxChunkEditorDialog::create(Gtk::Window* parent_window,
                                                                 const std::vector<TilemapEntry>& incoming_mappings,
                                                                 AbstractTileGraphicsProvider& tile_graphics,
                                                                 AbstractTilePalettesProvider& palettes,
                                                                 int pal_ani_durations,
                                                                 AnimatedSets animated_tile_graphics,
                                                                 int animated_tile_durations) {
    // The template is parsed once and reused by every later dialog.
    static const LocalePatchedGtkTemplate dialog_template("widget/tiled_img/chunk_editor.ui");
    return std::unique_ptr<LxChunkEditorDialog>(dialog_template.instantiate<LxChunkEditorDialog>(
        parent_window, incoming_mappings, tile_graphics, palettes, pal_ani_durations, std::move(animated_tile_graphics),
        animated_tile_durations));
}

LxChunkEditorDialog::LxChunkEditorDialog(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                         Gtk::Window* parent_window, const std::vector<TilemapEntry>& incoming_mappings,
                                         AbstractTileGraphicsProvider& tile_graphics,
                                         AbstractTilePalettesProvider& palettes_, int pal_ani_durations_,
                                         AnimatedSets animated_sets, int animated_tile_durations_)
    : Gtk::Dialog(cobject),
      palettes(palettes_),
      pal_ani_durations(pal_ani_durations_),
      animated_tile_durations(animated_tile_durations_),
      has_animated_sets(animated_sets.has_value()) {
    // Slots are copied in order, with empty ones kept. has_animated_sets records whether a set
    // list was given at all, even when every slot in it is empty.
    if (animated_sets) animated_tile_graphics.assign(animated_sets->begin(), animated_sets->end());
    palette_ids = builder_get_assert<Gtk::ListStore>(builder, "palette_ids");
    combo_box_palettes_preview = builder_get_assert<Gtk::ComboBox>(builder, "combo_box_palettes_preview");
    combo_box_palettes = builder_get_assert<Gtk::ComboBox>(builder, "combo_box_palettes");
    icon_view_chunk = builder_get_assert<Gtk::IconView>(builder, "icon_view_chunk");
    icon_view_tiles_in_chunk = builder_get_assert<Gtk::IconView>(builder, "icon_view_tiles_in_chunk");
    icon_view_static_tiles = builder_get_assert<Gtk::IconView>(builder, "icon_view_static_tiles");
    // The four views are kept in slot order; init_animated_tiles pairs view i with
    // animated_tile_graphics[i] and bpa_starts[i].
    for (const char* id : {"icon_view_animated_tiles1", "icon_view_animated_tiles2", "icon_view_animated_tiles3",
                           "icon_view_animated_tiles4"}) {
        auto* view = builder_get_assert<Gtk::IconView>(builder, id);
        bpa_views.push_back(view);
    }
    flip_x = builder_get_assert<Gtk::Switch>(builder, "flip_x");
    flip_y = builder_get_assert<Gtk::Switch>(builder, "flip_y");
    tile_number_label = builder_get_assert<Gtk::Label>(builder, "tile_number_label");
    current_tile = builder_get_assert<Gtk::DrawingArea>(builder, "current_tile");
    bpas = builder_get_assert<Gtk::Box>(builder, "bpas");

    // Copies through the 16-bit word: the caller's entries never change. A list that does not end
    // on a whole chunk is completed with empty entries, so every chunk has its nine cells.
    edited_mappings.reserve(incoming_mappings.size());
    for (const TilemapEntry& entry : incoming_mappings) edited_mappings.push_back(TilemapEntry::from_int(entry.to_int()));
    // Rounds up to whole chunks and never goes below one chunk. Ten entries give (10 + 8) / 9 = 2
    // chunks, so the list becomes 18 entries. An empty list becomes 9 entries, so
    // edited_mappings.front() always exists.
    const size_t whole = std::max<size_t>(1, (edited_mappings.size() + CHUNK_ENTRIES - 1) / CHUNK_ENTRIES);
    edited_mappings.resize(whole * CHUNK_ENTRIES);

    // The surface table must be complete before any renderer or the preview drawer receives
    // tile_surfaces.
    build_surfaces(tile_graphics);

    if (parent_window) {
        set_transient_for(*parent_window);
        set_attached_to(*parent_window);
    }
    combo_box_palettes_preview->signal_changed().connect(
        sigc::mem_fun(*this, &LxChunkEditorDialog::on_combo_box_palettes_preview_changed));
    combo_box_palettes->signal_changed().connect(
        sigc::mem_fun(*this, &LxChunkEditorDialog::on_combo_box_palettes_changed));
    // Returning false from these handlers lets the switch's default handler go on to set its
    // state.
    flip_x->signal_state_set().connect(sigc::mem_fun(*this, &LxChunkEditorDialog::on_flip_x_state_set), false);
    flip_y->signal_state_set().connect(sigc::mem_fun(*this, &LxChunkEditorDialog::on_flip_y_state_set), false);
    auto* add_chunk = builder_get_assert<Gtk::Button>(builder, "add_chunk");
    add_chunk->signal_clicked().connect(sigc::mem_fun(*this, &LxChunkEditorDialog::on_add_chunk_clicked));
}

LxChunkEditorDialog::~LxChunkEditorDialog() {
    // Disconnecting first keeps selection changes during teardown from reaching this dialog's
    // handlers.
    for (sigc::connection& connection : view_connections) connection.disconnect();
    // The renderers belong to their views; their timers end with them. The preview's drawer is
    // ours and goes first, while its widget still exists.
    current_tile_drawer.reset();
}

void LxChunkEditorDialog::build_surfaces(AbstractTileGraphicsProvider& tile_graphics) {
    // Tile indices are laid out with static tiles at 0 to static_count - 1, followed by each
    // animated slot's tiles in slot order. An empty slot takes no indices.
    static_count = tile_graphics.count();
    std::vector<size_t> animated_counts;
    size_t total = static_count;
    for (const auto& set : animated_tile_graphics) {
        animated_counts.push_back(set ? set->count() : 0);
        total += animated_counts.back();
    }

    const std::vector<Palette> base = palettes.get();
    const size_t animation_length = palettes.animation_length();
    // Layout is tile_surfaces[palette][tile][palette frame]. Each element is a list of surfaces:
    // one for a static tile, one per animation frame for an animated tile.
    tile_surfaces.assign(base.size(), {});
    for (size_t p = 0; p < base.size(); ++p) {
        // A palette marked animated without animation frames keeps its own colours.
        const bool animated = palettes.is_palette_affected_by_animation(p) && animation_length > 0;
        const size_t frames = animated ? animation_length : 1;
        auto& tiles = tile_surfaces[p];
        // Every tile of this palette gets one entry per palette frame; there is one frame when the
        // palette is not animated.
        tiles.assign(total, std::vector<std::vector<AnimationContext::Surface>>(frames));
        for (size_t a = 0; a < frames; ++a) {
            // Frame a uses the palettes with animation step a applied; an unanimated palette uses
            // the base palettes.
            const std::vector<Palette> frame_palettes = animated ? palettes.apply_palette_animations(a) : base;
            const auto images = tile_graphics.get_image(frame_palettes, p);
            for (size_t t = 0; t < static_count; ++t) {
                // Each static tile is cut from the first image. The surface is null when the
                // provider returned no image or the image is too short for tile t.
                tiles[t][a] = {images.empty() ? AnimationContext::Surface() : tile_surface(images.front(), t)};
            }
            // Animated tiles follow the palette animation too: their frames are asked for again with
            // the frame's palettes.
            size_t first = static_count;
            for (size_t slot = 0; slot < animated_tile_graphics.size(); ++slot) {
                const auto& set = animated_tile_graphics[slot];
                if (!set) continue;
                const auto tile_frames = set->get_image(frame_palettes, p);
                for (size_t t = 0; t < animated_counts[slot]; ++t) {
                    auto& surfaces = tiles[first + t][a];
                    // Each image of the set is one animation frame holding all of its tiles. Tile
                    // t is cut from every frame, so a set with three frames gives tile t three
                    // surfaces.
                    for (const auto& image : tile_frames) surfaces.push_back(tile_surface(image, t));
                }
                // Empty slots were skipped above, and their count is 0, so the running start
                // matches the one used for bpa_starts below.
                first += animated_counts[slot];
            }
        }
    }

    // One entry per tile index, with idx set to that index, so a picker cell with value t draws
    // tile t. Its pal_idx is set by the preview palette combo.
    dummy_tile_map.assign(total, TilemapEntry{});
    for (size_t t = 0; t < total; ++t) dummy_tile_map[t].idx = static_cast<uint16_t>(t);
    bpa_starts.clear();
    // One element per slot: the slot's first tile index, or nullopt when the slot is empty. With
    // no sets given, the list stays empty. For example, 100 static tiles, slot 0 with 20 tiles,
    // slot 1 empty and slot 2 with 5 tiles give {100, nullopt, 120}.
    if (has_animated_sets) {
        size_t first = static_count;
        for (size_t slot = 0; slot < animated_tile_graphics.size(); ++slot) {
            if (animated_tile_graphics[slot]) {
                bpa_starts.emplace_back(first);
                first += animated_counts[slot];
            } else {
                bpa_starts.emplace_back(std::nullopt);
            }
        }
    }
    // Matches the preview combo, which show_dialog sets to row 0.
    current_tile_picker_palette = 0;
}

std::optional<std::vector<TilemapEntry>> LxChunkEditorDialog::show_dialog() {
    // Refilled on every show, one row per palette. A row's number is its palette index, and both
    // palette combos rely on that.
    palette_ids->clear();
    for (size_t p = 0; p < palettes.number_of_palettes(); ++p) {
        (*palette_ids->append())[index_columns().index] = static_cast<int>(p);
    }
    // This fires the preview handler before any picker renderer exists. Its refresh then loops
    // over an empty list, and only dummy_tile_map's palette is set.
    combo_box_palettes_preview->set_active(0);

    // The pickers must exist before the first cell is selected, which the chunk view does last.
    init_static_tiles();
    init_animated_tiles();
    init_current_tile();
    init_tiles_in_chunk();
    init_chunks();

    // run blocks until a response arrives; the dialog is hidden again before returning.
    resize(1420, 716);
    const int response = run();
    hide();
    // Any other response, including closing the window, discards the edits.
    if (response == Gtk::RESPONSE_OK) return edited_mappings;
    return std::nullopt;
}

DrawerTiledCellRenderer* LxChunkEditorDialog::add_tile_renderer(Gtk::IconView& view, bool chunk, double scale,
                                                                const std::vector<TilemapEntry>& mappings) {
    // Managed, so the view owns and destroys the renderer. Each renderer keeps its own copy of the
    // mapping list it is given.
    auto* renderer = Gtk::manage(new DrawerTiledCellRenderer(&view, animated_tile_durations, pal_ani_durations, chunk,
                                                             mappings, tile_surfaces, scale));
    view.pack_start(*renderer, true);
    // Binds the renderer's index to column 0 of whatever store the view holds.
    view.add_attribute(renderer->property_tileidx(), index_columns().index);
    view.set_selection_mode(Gtk::SELECTION_BROWSE);
    renderer->start();
    return renderer;
}

void LxChunkEditorDialog::init_static_tiles() {
    auto store = Gtk::ListStore::create(tile_columns());
    for (size_t t = 0; t < static_count; ++t) {
        auto row = *store->append();
        row[tile_columns().index] = static_cast<int>(t);
        row[tile_columns().text] = std::to_string(t);
    }
    icon_view_static_tiles->set_model(store);
    // Picker cells are drawn at scale 3 from dummy_tile_map, so a row with value t shows tile t.
    picker_renderers.push_back(add_tile_renderer(*icon_view_static_tiles, false, 3, dummy_tile_map));
    // The pickers show no choice for a cell whose tile they do not hold, which browse selection
    // (never empty) cannot.
    icon_view_static_tiles->set_selection_mode(Gtk::SELECTION_SINGLE);
    auto* text = Gtk::make_managed<Gtk::CellRendererText>();
    text->property_xalign() = 0.5;
    icon_view_static_tiles->pack_start(*text, false);
    icon_view_static_tiles->add_attribute(text->property_text(), tile_columns().text);
    // Kept so the destructor can disconnect them.
    view_connections.push_back(icon_view_static_tiles->signal_selection_changed().connect(
        [this] { on_tile_picker_selection_changed(icon_view_static_tiles); }));
}

void LxChunkEditorDialog::init_animated_tiles() {
    if (!has_animated_sets) {
        // Without sets, the whole BPA box is removed and every BPA view pointer is nulled. Every
        // loop over bpa_views skips null entries.
        if (Gtk::Container* parent = bpas->get_parent()) parent->remove(*bpas);
        bpas = nullptr;
        std::fill(bpa_views.begin(), bpa_views.end(), nullptr);
        return;
    }
    for (size_t slot = 0; slot < bpa_views.size(); ++slot) {
        Gtk::IconView* view = bpa_views[slot];
        const bool present = slot < bpa_starts.size() && bpa_starts[slot].has_value();
        if (!present) {
            // For an empty slot, the view is taken out of its scrolled window and replaced by a
            // label, and its pointer is nulled so later loops skip it.
            auto* window = dynamic_cast<Gtk::ScrolledWindow*>(view->get_parent());
            window->remove();
            bpa_views[slot] = nullptr;
            auto* label = Gtk::make_managed<Gtk::Label>(
                _("BPA slot is empty.\n\nGo to Tiles > Animated Tiles to\nmanage animated tiles."));
            label->set_vexpand(true);
            label->set_justify(Gtk::JUSTIFY_CENTER);
            window->add(*label);
            window->show_all();
            continue;
        }
        auto store = Gtk::ListStore::create(tile_columns());
        const size_t first = *bpa_starts[slot];
        const size_t count = animated_tile_graphics[slot]->count();
        // Rows hold global tile indices from first to first + count - 1. These match
        // dummy_tile_map and entry.idx, which is what lets select_value find a cell's tile.
        for (size_t t = first; t < first + count; ++t) {
            auto row = *store->append();
            row[tile_columns().index] = static_cast<int>(t);
            row[tile_columns().text] = std::to_string(t);
        }
        view->set_model(store);
        picker_renderers.push_back(add_tile_renderer(*view, false, 3, dummy_tile_map));
        view->set_selection_mode(Gtk::SELECTION_SINGLE);
        auto* text = Gtk::make_managed<Gtk::CellRendererText>();
        text->property_xalign() = 0.5;
        view->pack_start(*text, false);
        view->add_attribute(text->property_text(), tile_columns().text);
        view_connections.push_back(
            view->signal_selection_changed().connect([this, view] { on_tile_picker_selection_changed(view); }));
    }
}

void LxChunkEditorDialog::init_current_tile() {
    current_tile->set_size_request(TILE_DIM * 10, TILE_DIM * 10);
    // The preview starts on the first entry, which the constructor guarantees exists. It receives
    // the same surface table as the renderers.
    current_tile_drawer = std::make_unique<DrawerTiled>(current_tile, std::vector<TilemapEntry>{edited_mappings.front()},
                                                        animated_tile_durations, pal_ani_durations, tile_surfaces);
    // Scale 10 fills the 10 * TILE_DIM size request.
    current_tile_drawer->scale = 10;
    current_tile_drawer->start();
}

void LxChunkEditorDialog::init_tiles_in_chunk() {
    // Starts empty; on_chunk_selection_changed fills it with the selected chunk's entry indices.
    icon_view_tiles_in_chunk->set_model(Gtk::ListStore::create(index_columns()));
    // Non-chunk renderer at scale 3: each cell draws the single entry at its index in
    // edited_mappings.
    edited_renderers.push_back(add_tile_renderer(*icon_view_tiles_in_chunk, false, 3, edited_mappings));
    view_connections.push_back(icon_view_tiles_in_chunk->signal_selection_changed().connect(
        sigc::mem_fun(*this, &LxChunkEditorDialog::on_cell_selection_changed)));
}

void LxChunkEditorDialog::init_chunks() {
    auto store = Gtk::ListStore::create(index_columns());
    // Each row holds the first entry index of its chunk: 0, 9, 18, and so on.
    for (size_t first = 0; first < edited_mappings.size(); first += CHUNK_ENTRIES) {
        (*store->append())[index_columns().index] = static_cast<int>(first);
    }
    icon_view_chunk->set_model(store);
    // Chunk renderer at scale 1: each cell draws the chunk's entries starting at the row's value.
    edited_renderers.push_back(add_tile_renderer(*icon_view_chunk, true, 1, edited_mappings));
    view_connections.push_back(icon_view_chunk->signal_selection_changed().connect(
        sigc::mem_fun(*this, &LxChunkEditorDialog::on_chunk_selection_changed)));
    // This starts the chain. The chunk handler refills the cell view and selects cell 0, and the
    // cell handler then loads that entry into the preview and the controls.
    icon_view_chunk->select_path(path_of(0));
}

void LxChunkEditorDialog::refresh_edited_views() {
    // Each renderer holds its own copy, so every edit pushes the whole list again before the
    // redraw.
    for (DrawerTiledCellRenderer* renderer : edited_renderers) renderer->set_all_mappings(edited_mappings);
    // The preview is only updated for a valid cell.
    if (current_tile_id < edited_mappings.size() && current_tile_drawer) {
        current_tile_drawer->set_tile_mappings({edited_mappings[current_tile_id]});
    }
    icon_view_chunk->queue_draw();
    icon_view_tiles_in_chunk->queue_draw();
    current_tile->queue_draw();
}

void LxChunkEditorDialog::refresh_picker_views() {
    // Nothing is queued for redraw here; the pickers show the new palette at their next redraw.
    for (DrawerTiledCellRenderer* renderer : picker_renderers) renderer->set_all_mappings(dummy_tile_map);
}

std::optional<int> LxChunkEditorDialog::selected_value(Gtk::IconView& view) {
    const auto selected = view.get_selected_items();
    if (selected.empty()) return std::nullopt;
    // Reads column 0, which works for either column record.
    auto row = view.get_model()->get_iter(selected.front());
    if (!row) return std::nullopt;
    // Only the first selected item counts.
    return static_cast<int>((*row)[index_columns().index]);
}

bool LxChunkEditorDialog::select_value(Gtk::IconView& view, int value) {
    // Linear search over the rows; a match is selected and scrolled to the centre.
    for (const auto& row : view.get_model()->children()) {
        if (static_cast<int>(row[index_columns().index]) != value) continue;
        const auto path = view.get_model()->get_path(row);
        view.select_path(path);
        view.scroll_to_path(path, true, 0.5, 0.5);
        return true;
    }
    // False when the view has no row for the value, for example when a tile belongs to a different
    // slot.
    return false;
}

void LxChunkEditorDialog::on_chunk_selection_changed() {
    const auto first = selected_value(*icon_view_chunk);
    if (!first) return;
    // The cell view gets the nine consecutive entry indices of the chunk; a chunk row of 18 gives
    // 18 to 26.
    auto store = Glib::RefPtr<Gtk::ListStore>::cast_dynamic(icon_view_tiles_in_chunk->get_model());
    store->clear();
    for (int i = *first; i < *first + static_cast<int>(CHUNK_ENTRIES); ++i) {
        (*store->append())[index_columns().index] = i;
    }
    // Selecting cell 0 fires on_cell_selection_changed for it.
    icon_view_tiles_in_chunk->select_path(path_of(0));
}

void LxChunkEditorDialog::on_cell_selection_changed() {
    const auto cell = selected_value(*icon_view_tiles_in_chunk);
    if (!cell || static_cast<size_t>(*cell) >= edited_mappings.size()) return;
    current_tile_id = static_cast<size_t>(*cell);
    const TilemapEntry entry = edited_mappings[current_tile_id];
    current_tile_drawer->set_tile_mappings({entry});
    current_tile->queue_draw();

    // Their handlers write the same values back.
    flip_x->set_active(entry.flip_x);
    flip_y->set_active(entry.flip_y);
    // A pal_idx with no matching row leaves the combo unset. Its changed handler then sees row -1
    // and writes nothing.
    if (entry.pal_idx < palette_ids->children().size()) {
        combo_box_palettes->set_active(entry.pal_idx);
    } else {
        combo_box_palettes->unset_active();
    }

    // While the flag is set, the pickers only follow the cell: their handler updates the label but
    // writes nothing back into the entry.
    switching_tile = true;
    tile_number_label->set_text(std::to_string(entry.idx));
    if (entry.idx < static_count) {
        select_value(*icon_view_static_tiles, entry.idx);
        for (Gtk::IconView* view : bpa_views) {
            if (view) view->unselect_all();
        }
    } else {
        icon_view_static_tiles->unselect_all();
        for (size_t slot = 0; slot < bpa_views.size(); ++slot) {
            Gtk::IconView* view = bpa_views[slot];
            if (!view) continue;
            // Every slot is searched; a slot that does not hold the tile is cleared. A tile in no
            // picker leaves every picker unselected.
            if (!select_value(*view, entry.idx)) view->unselect_all();
        }
    }
    switching_tile = false;
}

void LxChunkEditorDialog::on_tile_picker_selection_changed(Gtk::IconView* view) {
    const auto tile = selected_value(*view);
    if (!tile) return;
    // Only a choice made by the user writes back; selections made by the cell handler or by the
    // clearing below are skipped.
    if (!switching_tile) {
        // A choice in one picker clears the others, so that every picker can be chosen from again.
        switching_tile = true;
        for (Gtk::IconView* other : bpa_views) {
            if (other && other != view) other->unselect_all();
        }
        if (view != icon_view_static_tiles) icon_view_static_tiles->unselect_all();
        switching_tile = false;

        // at() throws when current_tile_id is outside the list rather than writing past it.
        TilemapEntry& entry = edited_mappings.at(current_tile_id);
        entry.idx = static_cast<uint16_t>(*tile);
        // Picking a tile also gives the cell the preview palette. Setting the combo then fires its
        // handler, which writes the same pal_idx and refreshes again.
        entry.pal_idx = static_cast<uint8_t>(current_tile_picker_palette);
        combo_box_palettes->set_active(current_tile_picker_palette);
        refresh_edited_views();
    }
    tile_number_label->set_text(std::to_string(*tile));
}

void LxChunkEditorDialog::on_combo_box_palettes_changed() {
    const int row = combo_box_palettes->get_active_row_number();
    // Row is -1 when the combo is unset.
    if (row < 0 || current_tile_id >= edited_mappings.size()) return;
    edited_mappings[current_tile_id].pal_idx = static_cast<uint8_t>(row);
    refresh_edited_views();
}

void LxChunkEditorDialog::on_combo_box_palettes_preview_changed() {
    const int row = combo_box_palettes_preview->get_active_row_number();
    if (row < 0) return;
    current_tile_picker_palette = row;
    // Every picker entry takes the preview palette, so all pickers show their tiles in it.
    for (TilemapEntry& entry : dummy_tile_map) entry.pal_idx = static_cast<uint8_t>(row);
    refresh_picker_views();
}

bool LxChunkEditorDialog::on_flip_x_state_set(bool state) {
    if (current_tile_id < edited_mappings.size()) {
        edited_mappings[current_tile_id].flip_x = state;
        refresh_edited_views();
    }
    // False lets the switch's default handler apply the new state.
    return false;
}

bool LxChunkEditorDialog::on_flip_y_state_set(bool state) {
    if (current_tile_id < edited_mappings.size()) {
        edited_mappings[current_tile_id].flip_y = state;
        refresh_edited_views();
    }
    return false;
}

void LxChunkEditorDialog::on_add_chunk_clicked() {
    auto store = Glib::RefPtr<Gtk::ListStore>::cast_dynamic(icon_view_chunk->get_model());
    (*store->append())[index_columns().index] = static_cast<int>(edited_mappings.size());
    // The appended entries are all the entry from word 0.
    edited_mappings.insert(edited_mappings.end(), CHUNK_ENTRIES, TilemapEntry::from_int(0));
    refresh_edited_views();
}

}  // namespace lanternox::tiled_img
