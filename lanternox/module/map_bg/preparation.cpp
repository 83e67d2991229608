/*
 * Implements the map background editor's preparation steps: turning rendered chunk images into
 * cairo surfaces with their animation hold counts, copying shared files so one list entry can be
 * edited alone, choosing free file names, attaching the dungeon-tile overlay for rest-room levels,
 * and the palette note. Each step fills public fields that the page reads afterwards;
 * init_chunk_imgs replaces its results together, perform_asset_copy reports through
 * was_asset_copied, and init_rest_room_note clears the overlay before searching.
 */
#include "lanternox/module/map_bg/preparation.h"

#include <gtkmm/window.h>

#include <cctype>

#include "lanternox/core/mapbg_util/map_tileset_overlay.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox_files/bg_list/bg_list.h"
#include "lanternox_files/bma/bma_handler.h"
#include "lanternox_files/bpa/bpa_handler.h"
#include "lanternox_files/bpc/bpc_handler.h"
#include "lanternox_files/bpc/chunk_images.h"
#include "lanternox_files/bpl/bpl_handler.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/static_data/pmd2_script_level.h"

namespace lanternox::map_bg {

namespace {

using lanternox_files::_;

// ROM paths use lower-case file names, while find_new_name works on the upper-case names of the
// list.
std::string preparation_lower_ascii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

void MapBgPreparation::init_chunk_imgs(const lanternox_files::Bpc& bpc, const lanternox_files::Bpl& bpl,
                                       lanternox_files::BpaSlots bpas) {
    // The surface table mirrors the four levels of nesting of the rendered images, so an index
    // path into one is valid in the other.
    const auto images = lanternox_files::render_chunk_images(bpc, bpl, bpas);
    Drawer::SurfaceTable table;
    table.reserve(images.images.size());
    for (const auto& collection : images.images) {
        auto& surfaces = table.emplace_back();
        surfaces.reserve(collection.size());
        for (const auto& chunk : collection) {
            auto& palette_frames = surfaces.emplace_back();
            palette_frames.reserve(chunk.size());
            for (const auto& tile_frames : chunk) {
                auto& frame_surfaces = palette_frames.emplace_back();
                frame_surfaces.reserve(tile_frames.size());
                // Frames sharing an image share its surface too.
                for (size_t f = 0; f < tile_frames.size(); ++f) {
                    // Compares image pointers, not pixels: only consecutive frames holding the
                    // same image object reuse the previous surface, e.g. frames A, A, B, A make
                    // three conversions.
                    if (f > 0 && tile_frames[f] == tile_frames[f - 1]) {
                        frame_surfaces.push_back(frame_surfaces.back());
                    } else {
                        frame_surfaces.push_back(image_to_cairo_surface(*tile_frames[f]));
                    }
                }
            }
        }
    }
    // The table is built locally and moved in at the end, so a throw while converting leaves the
    // previous table and flags untouched.
    chunks_surfaces = std::move(table);
    weird_palette = images.weird_palette;
    // The hold counts come from the same BPA slots and BPL that were rendered.
    bpa_durations = lanternox_files::bpa_hold_count(bpas);
    pal_ani_durations = lanternox_files::palette_hold_count(bpl);
}

void MapBgPreparation::perform_asset_copy(RomProject& project, lanternox_files::BgList& list, size_t index,
                                          const lanternox_files::Bma& bma, const lanternox_files::Bpc& bpc,
                                          const lanternox_files::Bpl& bpl, lanternox_files::BpaSlots bpas) {
    namespace files = lanternox_files;
    // at() throws std::out_of_range for an index past the list before anything is copied.
    files::BgListEntry& entry = list.level.at(index);
    bool copied = false;
    // The copies are named in the entry one by one, so the count of a later file already sees
    // the names given before.
    const auto copy = [&](std::string& name, const char* ext, const files::Model& model, const auto& handler) {
        auto [new_name, path] = find_new_name(project, name, ext);
        project.create_new_file(path, dynamic_cast<const typename std::decay_t<decltype(handler)>::ModelType&>(model),
                                handler);
        // Renaming only after creating means a failed create leaves the entry naming the shared
        // file.
        name = new_name;
        copied = true;
    };
    // find_* counts the entries naming the file, this one included, so more than 1 means another
    // entry shares it; e.g. a BMA named by entries 2 and 5 has count 2 and is copied.
    if (list.find_bma(entry.bma_name) > 1) copy(entry.bma_name, files::BMA_EXT, bma, files::FileType::BMA);
    if (list.find_bpl(entry.bpl_name) > 1) copy(entry.bpl_name, files::BPL_EXT, bpl, files::FileType::BPL);
    if (list.find_bpc(entry.bpc_name) > 1) copy(entry.bpc_name, files::BPC_EXT, bpc, files::FileType::BPC);
    for (size_t slot = 0; slot < entry.bpa_names.size(); ++slot) {
        auto& name = entry.bpa_names[slot];
        // Empty slots and BPAs named by this entry alone are left as they are.
        if (!name || list.find_bpa(*name) <= 1) continue;
        // A named slot whose file could not be read has no model to copy.
        if (slot >= bpas.size() || !bpas[slot]) continue;
        copy(*name, files::BPA_EXT, *bpas[slot], files::FileType::BPA);
    }
    // Written once at the end: true when at least one file was copied.
    was_asset_copied = copied;
}

std::pair<std::string, std::string> MapBgPreparation::find_new_name(const RomProject& project,
                                                                    std::string_view name_upper,
                                                                    std::string_view ext) {
    // The loop changes the name before the first existence check, so the result always differs
    // from the input.
    std::string candidate(name_upper);
    while (true) {
        // Only the last character counts up, and a 9 carries into two digits: FOO9 becomes FOO10,
        // whose next step gives FOO11; FOO gives FOO1, then FOO2.
        if (!candidate.empty() && std::isdigit(static_cast<unsigned char>(candidate.back()))) {
            const int digit = candidate.back() - '0';
            candidate.pop_back();
            candidate += std::to_string(digit + 1);
        } else {
            candidate += "1";
        }
        // The path joins the library's DIR, a slash, the lower-cased candidate and the extension,
        // e.g. candidate FOO1 gives DIR/foo1 followed by ext.
        std::string path = std::string(lanternox_files::DIR) + "/" + preparation_lower_ascii(candidate) + std::string(ext);
        // Loops until a free path is found; the returned name keeps the input's case while the
        // path is lower case.
        if (!project.file_exists(path)) return {candidate, path};
    }
}

bool MapBgPreparation::init_rest_room_note(const std::vector<lanternox_files::Pmd2ScriptLevel>& associated_levels,
                                           const MapTilesetResolver& resolve, Drawer* drawer) {
    using lanternox_files::Pmd2ScriptLevelMapType;
    // Cleared first, so a map with no matching level, or whose tileset cannot be resolved, ends
    // with no overlay.
    tileset_drawer_overlay.reset();
    for (const auto& level : associated_levels) {
        const auto type = level.mapty_enum();
        // Levels of other map types are skipped; only the first tileset or fixed-room level is
        // tried, and if it fails to resolve, no later level is tried.
        if (type != Pmd2ScriptLevelMapType::TILESET && type != Pmd2ScriptLevelMapType::FIXED_ROOM) continue;
        // An empty resolver counts as a failure to resolve.
        auto renderer = resolve ? resolve(level) : nullptr;
        if (!renderer) return false;
        tileset_drawer_overlay = std::make_shared<MapTilesetOverlay>(std::move(renderer));
        // Without a drawer the overlay is still kept, so the toggle button can act on it.
        if (drawer) drawer->add_overlay(tileset_drawer_overlay);
        return true;
    }
    return false;
}

void MapBgPreparation::on_btn_toggle_overlay_rendering_clicked() {
    // Does nothing when no overlay was set up.
    if (tileset_drawer_overlay) tileset_drawer_overlay->enabled = !tileset_drawer_overlay->enabled;
}

std::string MapBgPreparation::palette_note_title() {
    return _("Background Palettes");
}

std::string MapBgPreparation::palette_note_text() {
    // The blanks inside the formula are no-break spaces, so it never breaks across lines.
    return _("Map backgrounds can be used as primary or secondary.\n"
             "When used as primary, the background can have up to 14 palettes, using slots from 0 to 13.\n"
             "When used as secondary, the background can only have 1 palette, using slot 14, and every palette "
             "value will have a new value of (old_value\u00a0+\u00a014)\u00a0mod\u00a016.\n"
             "It is still possible to use palette values above those limits, but this is only in cases where a "
             "background needs to reference a palette from the other background.\n"
             "Note: in the original game, almost every background is used as primary, the exceptions being mainly "
             "the weather (W) backgrounds.\n");
}

void MapBgPreparation::on_btn_about_palettes_clicked(Gtk::Window* parent) {
    // The dialog is modal and run to completion, so this returns only after the user closes the
    // note.
    LanternoxMessageDialog note(parent, Gtk::DIALOG_MODAL, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, palette_note_text(),
                                {.title = palette_note_title()});
    note.run();
}

}  // namespace lanternox::map_bg
