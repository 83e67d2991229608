/*
 * Turns dungeon models into Cairo surfaces for the fixed-room drawer. Three terrain renderers
 * (full tileset, background with a dummy tileset, and minimap) each turn a DmaRules grid into one
 * surface and reuse it while the rules equal the last ones. The full-size two map rules to chunk
 * indices through dma_drawer and paste chunk images decoded lazily per rebuild; the minimap picks
 * cell tiles from each cell's neighbours. Two entity renderers paint each action rule through the
 * parent drawer's sprite provider, module and entity rule container, and track reach_px, the
 * farthest any painted image extends past its cell. MinimapProvider cuts the zmappa sheet into the
 * cells both minimap renderers share.
 */
#include "lanternox/module/dungeon/room_renderers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

#include "lanternox/core/logging/logger.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/sprites/sprite_and_offset_and_dims.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/module/dungeon/fixed_room_drawer.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox_files/dungeon_bin/dbg.h"
#include "lanternox_files/dungeon_bin/dma.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/mappa_trap_type.h"
#include "lanternox_files/item/item_p.h"
#include "lanternox_files/wte/zmappat.h"

namespace lanternox::dungeon {

namespace lf = lanternox_files;
using lf::DmaType;

namespace {

// ROOM_CHUNK is the pixel edge of one terrain chunk in the full-size renderers, MINI_CELL the edge
// of one minimap cell. Trap ids at or above RENDERER_TRAP_COUNT are never drawn for entity rules.
constexpr int ROOM_CHUNK = lf::DPC_CHUNK_PX;
constexpr int MINI_CELL = lf::ZMAPPAT_DIM;
constexpr int RENDERER_TRAP_COUNT = 25;

// The function-local static is initialised once, on first call, and the same logger is returned
// after that.
std::shared_ptr<spdlog::logger> room_renderers_log() {
    static auto log = get_logger("lanternox.module.dungeon.renderers");
    return log;
}

// A data-folder image in RGBA; a clear cell when it cannot be read.
lximage::Image data_image(const char* name) {
    // Any std::exception from reading or converting is logged and turned into a transparent
    // MINI_CELL square, so a missing file blanks that minimap cell instead of making the
    // MinimapProvider constructor throw.
    try {
        return lximage::Image::read_png_file(data_dir() / name).to_rgba();
    } catch (const std::exception& e) {
        room_renderers_log()->warn("The minimap cell {} could not be read: {}", name, e.what());
        return lximage::Image::new_rgba(MINI_CELL, MINI_CELL);
    }
}

// Maps the three terrain kinds to slots 0 to 2 of the single arrays. The throw after the switch
// catches any value outside those three enumerators.
size_t kind_slot(DmaType type) {
    switch (type) {
        case DmaType::WALL:
            return 0;
        case DmaType::WATER:
            return 1;
        case DmaType::FLOOR:
            return 2;
    }
    throw std::invalid_argument("Not a terrain kind: " + std::to_string(static_cast<int>(type)));
}

// The kinds each terrain constructor walks to fill its single array.
constexpr DmaType TERRAIN_KINDS[] = {DmaType::WALL, DmaType::WATER, DmaType::FLOOR};

// The grid's column count (the first row's length) and row count.
std::pair<int, int> grid_size(const lf::DmaRules& rules) {
    // An empty grid gives 0 by 0; otherwise only the first row sets the column count, so a canvas
    // sized from it ignores longer later rows.
    if (rules.empty()) return {0, 0};
    return {static_cast<int>(rules.front().size()), static_cast<int>(rules.size())};
}

// An RGBA canvas, clear unless filled; a negative size counts as 0.
lximage::Image new_canvas(int width, int height, lximage::Rgba fill = {0, 0, 0, 0}) {
    // A negative size is clamped to 0, so the image is never created with a negative dimension; a
    // zero size gives an empty canvas.
    return lximage::Image::new_rgba(std::max(width, 0), std::max(height, 0), fill);
}

// Chunk images of a tileset or a chunk sheet, made on first use.
template <typename Make>
const lximage::Image& cached_chunk(std::vector<std::optional<lximage::Image>>& cache, size_t index, Make make) {
    // Grows the cache to index + 1 on demand; index 40 on an empty cache adds 41 empty slots and
    // fills only slot 40. The returned reference points into the vector, so it holds only until
    // the next call that grows it.
    if (index >= cache.size()) cache.resize(index + 1);
    if (!cache[index]) cache[index] = make(index);
    return *cache[index];
}

// The RGBA image of a tileset's chunk, clear for a chunk the tileset lacks.
lximage::Image tileset_chunk(const DungeonTilesetModels& models, size_t index) {
    // A chunk index past the end of the dpc's chunks gives a transparent ROOM_CHUNK square instead
    // of failing the whole terrain.
    if (index >= models.dpc->chunks.size()) return lximage::Image::new_rgba(ROOM_CHUNK, ROOM_CHUNK);
    return models.dpc->single_chunk_to_image(index, *models.dpci, models.dpl->palettes).to_rgba();
}

// The whole terrain from the chunk index of every cell, each chunk copied from `chunk`.
template <typename ChunkOf>
RoomSurface compose_chunks(const std::vector<std::vector<uint16_t>>& mappings, int columns, ChunkOf chunk) {
    // Width comes from the caller's column count, height from the number of mapping rows. Each
    // mapping entry at (x, y) is pasted at (x * ROOM_CHUNK, y * ROOM_CHUNK), so three columns and
    // two rows make a canvas of 3 by 2 chunks.
    auto canvas = new_canvas(columns * ROOM_CHUNK, static_cast<int>(mappings.size()) * ROOM_CHUNK);
    for (size_t y = 0; y < mappings.size(); ++y) {
        for (size_t x = 0; x < mappings[y].size(); ++x) {
            canvas.paste(chunk(mappings[y][x]), static_cast<int>(x) * ROOM_CHUNK, static_cast<int>(y) * ROOM_CHUNK);
        }
    }
    return image_to_cairo_surface(canvas);
}

// The minimap entity renderer uses this to pick tile 2 for these spawn types and tile 10 for every
// other monster.
bool is_enemy_spawn(lf::MonsterSpawnType type) {
    using T = lf::MonsterSpawnType;
    switch (type) {
        case T::ENEMY_STRONG:
        case T::ENEMY_NORMAL:
        case T::ENEMY_OUTLAW:
        case T::ENEMY_NORMAL_2:
        case T::OUTLAW:
        case T::OUTLAW_RUN:
        case T::UNKNOWN_F:
            return true;
        default:
            return false;
    }
}

// Held as an int so it compares directly with the trap ids in entity and direct rules.
constexpr int RENDERER_WONDER_TILE = static_cast<int>(lf::MappaTrapType::WONDER_TILE);

}  // namespace

// A null surface paints nothing. The nearest filter keeps pixel edges hard when the context is
// scaled, save and restore stop the translate and source from leaking to later drawing, and an
// alpha of 1 or more takes the plain paint path.
void paint_nearest(const Cairo::RefPtr<Cairo::Context>& ctx, const RoomSurface& surface, double x, double y,
                   double alpha) {
    if (!surface) return;
    ctx->save();
    ctx->translate(x, y);
    auto pattern = Cairo::SurfacePattern::create(surface);
    pattern->set_filter(Cairo::FILTER_NEAREST);
    ctx->set_source(pattern);
    if (alpha >= 1.0) {
        ctx->paint();
    } else {
        ctx->paint_with_alpha(alpha);
    }
    ctx->restore();
}

// --- MinimapProvider ---------------------------------------------------------------------------

MinimapProvider::MinimapProvider(const lf::ZMappaT& zmappa) {
    // Uses the OPAQUE variation of the sheet. per_row is at least 1, so a sheet narrower than one
    // cell does not divide by zero. Cell i is cropped at column i % per_row and row i / per_row. A
    // crop that comes back smaller than a full cell, because it ran off the sheet, is replaced by
    // a transparent cell, so every index below count has an image. tile_images and tiles share
    // their indices.
    const lximage::Image sheet = zmappa.to_image_tiles_minimized(lf::ZMappaTVariation::OPAQUE).to_rgba();
    const int per_row = std::max(1, sheet.width() / MINI_CELL);
    const int count = 4 * (lf::ZMAPPAT_NB_TILES_PER_LINE / 2);
    for (int i = 0; i < count; ++i) {
        const lximage::Image tile = sheet.crop(i % per_row * MINI_CELL, i / per_row * MINI_CELL, MINI_CELL, MINI_CELL);
        tile_images.push_back(tile.width() == MINI_CELL && tile.height() == MINI_CELL
                                  ? tile
                                  : lximage::Image::new_rgba(MINI_CELL, MINI_CELL));
        tiles.push_back(image_to_cairo_surface(tile_images.back()));
    }
    // The secondary tile is kept as an image too, because the minimap terrain blends it onto its
    // canvas; the buried tile is only ever painted, so only its surface is kept.
    secondary_tile_image = data_image("minimap_secondary.png");
    secondary = image_to_cairo_surface(secondary_tile_image);
    buried = image_to_cairo_surface(data_image("minimap_buried.png"));
}

// --- Terrain -----------------------------------------------------------------------------------

int AbstractTilesetRenderer::chunk_dim() const {
    // The base cell size for terrain; the minimap renderer overrides it with MINI_CELL.
    return ROOM_CHUNK;
}

FixedFloorDrawerTileset::FixedFloorDrawerTileset(DungeonTilesetModels tileset)
    : models(std::move(tileset)), dma_drawer(*models.dma) {
    for (const DmaType kind : TERRAIN_KINDS) {
        // Each kind's single tile is the first chunk index of dma->get(kind, 0), decoded once here
        // so get_single_tile never decodes.
        single[kind_slot(kind)] = image_to_cairo_surface(tileset_chunk(models, models.dma->get(kind, 0)[0]));
    }
}

RoomSurface FixedFloorDrawerTileset::get_single_tile(DmaType tile) {
    // Returns the precomputed surface; a kind other than wall, water or floor throws through
    // kind_slot.
    return single[kind_slot(tile)];
}

RoomSurface FixedFloorDrawerTileset::get_dungeon(const lf::DmaRules& rules) {
    // Only the last result is cached. Equal rules return the very same surface object, and any
    // change rebuilds the whole terrain.
    if (last_surface && last_rules == rules) return last_surface;
    // The chunks are drawn once each and copied, which gives what DmaDrawer::draw renders.
    const auto mappings = dma_drawer.get_mappings_for_rules(rules, true, 0);
    // The chunk cache is local to this rebuild, so each distinct chunk index is decoded at most
    // once per rebuild and then dropped.
    std::vector<std::optional<lximage::Image>> chunks;
    last_surface = compose_chunks(mappings, grid_size(rules).first, [&](uint16_t index) -> const lximage::Image& {
        return cached_chunk(chunks, index, [&](size_t i) { return tileset_chunk(models, i); });
    });
    // last_rules is set only after compose_chunks returns, so a throw while composing leaves the
    // cached pair as it was.
    last_rules = rules;
    return last_surface;
}

// The dummy tileset supplies both the rules-to-chunk mapping and the chunk sheet; the background
// image itself is drawn separately through get_background.
FixedFloorDrawerBackground::FixedFloorDrawerBackground(DungeonBackgroundModels background_models,
                                                       DummyTileset dummy_tileset)
    : models(std::move(background_models)), dummy(std::move(dummy_tileset)), dma_drawer(*dummy.dma) {
    // Converted once so that every crop in chunk_of is already RGBA.
    dummy.chunks = dummy.chunks.to_rgba();
    for (const DmaType kind : TERRAIN_KINDS) {
        single[kind_slot(kind)] = image_to_cairo_surface(chunk_of(dummy.dma->get(kind, 0)[0]));
    }
}

// With a sheet 5 chunks wide, index 12 falls at column 2 and row 2, cropped at (2 * ROOM_CHUNK, 2
// * ROOM_CHUNK). A sheet narrower than one chunk, or an index past the last full row, gives a
// transparent chunk.
lximage::Image FixedFloorDrawerBackground::chunk_of(size_t index) const {
    const int per_row = dummy.chunks.width() / ROOM_CHUNK;
    if (per_row > 0) {
        const int column = static_cast<int>(index % static_cast<size_t>(per_row));
        const size_t row = index / static_cast<size_t>(per_row);
        if (row < static_cast<size_t>(dummy.chunks.height() / ROOM_CHUNK)) {
            return dummy.chunks.crop(column * ROOM_CHUNK, static_cast<int>(row) * ROOM_CHUNK, ROOM_CHUNK, ROOM_CHUNK);
        }
    }
    return lximage::Image::new_rgba(ROOM_CHUNK, ROOM_CHUNK);
}

RoomSurface FixedFloorDrawerBackground::get_background() {
    // Built on first call and kept for the renderer's lifetime; unlike the terrain, it does not
    // depend on any rules.
    if (!background) {
        background = image_to_cairo_surface(models.dbg->to_image(*models.dpc, *models.dpci, models.dpl->palettes).to_rgba());
    }
    return background;
}

RoomSurface FixedFloorDrawerBackground::get_single_tile(DmaType tile) {
    return single[kind_slot(tile)];
}

RoomSurface FixedFloorDrawerBackground::get_dungeon(const lf::DmaRules& rules) {
    // Same caching and lazy chunk decoding as the tileset renderer, with chunks cropped from the
    // dummy sheet.
    if (last_surface && last_rules == rules) return last_surface;
    const auto mappings = dma_drawer.get_mappings_for_rules(rules, true, 0);
    std::vector<std::optional<lximage::Image>> chunks;
    last_surface = compose_chunks(mappings, grid_size(rules).first, [&](uint16_t index) -> const lximage::Image& {
        return cached_chunk(chunks, index, [&](size_t i) { return chunk_of(i); });
    });
    last_rules = rules;
    return last_surface;
}

FixedFloorDrawerMinimap::FixedFloorDrawerMinimap(std::shared_ptr<const MinimapProvider> minimap)
    : provider(std::move(minimap)) {}

int FixedFloorDrawerMinimap::chunk_dim() const {
    return MINI_CELL;
}

// Wall and floor use minimap tiles 31 and 16, and water uses the secondary tile. Any other kind
// throws.
RoomSurface FixedFloorDrawerMinimap::get_single_tile(DmaType tile) {
    switch (tile) {
        case DmaType::WALL:
            return provider->get_minimap_tile(31);
        case DmaType::FLOOR:
            return provider->get_minimap_tile(16);
        case DmaType::WATER:
            return provider->get_secondary_tile();
    }
    throw std::invalid_argument("Not a terrain kind: " + std::to_string(static_cast<int>(tile)));
}

RoomSurface FixedFloorDrawerMinimap::get_dungeon(const lf::DmaRules& rules) {
    if (last_surface && last_rules == rules) return last_surface;
    const auto [columns, rows] = grid_size(rules);
    // WALL_RGB components are fractions from 0 to 1 that are scaled to bytes with rounding, so 0.5
    // becomes lround(127.5), which is 128. The opaque wall fill means wall cells need no tile at
    // all.
    auto channel = [](double value) { return static_cast<uint8_t>(std::lround(value * 255)); };
    auto canvas = new_canvas(columns * MINI_CELL, rows * MINI_CELL,
                             {channel(WALL_RGB[0]), channel(WALL_RGB[1]), channel(WALL_RGB[2]), 255});
    // Outside the grid, and anything but floor, counts as a wall side.
    auto solid = [&](int x, int y) {
        // Checks against the row's own length, so ragged rows are handled. Cells above, below or
        // to the side of the grid count as solid.
        if (y < 0 || y >= rows || x < 0 || x >= static_cast<int>(rules[static_cast<size_t>(y)].size())) return 1;
        return rules[static_cast<size_t>(y)][static_cast<size_t>(x)] != DmaType::FLOOR ? 1 : 0;
    };
    // Blends rather than pastes, so transparent pixels of a tile keep what lies beneath them.
    auto put = [&](const lximage::Image& tile, int x, int y) { canvas.blend(tile, x * MINI_CELL, y * MINI_CELL); };
    for (int y = 0; y < rows; ++y) {
        const auto& row = rules[static_cast<size_t>(y)];
        for (int x = 0; x < static_cast<int>(row.size()); ++x) {
            const DmaType kind = row[static_cast<size_t>(x)];
            if (kind == DmaType::WALL) continue;
            // The kind's single tile (see get_single_tile), then what marks the cell.
            put(kind == DmaType::WATER ? provider->secondary_image() : provider->minimap_tile_image(16), x, y);
            if (kind == DmaType::WATER) {
                put(provider->secondary_image(), x, y);
            } else {
                // Bit 1 is the row below, 2 the right, 4 the row above and 8 the left neighbour. A
                // floor with walls only above and to the left gives 16 + 4 + 8 = 28; a floor
                // enclosed on all four sides gives 31, and an open floor gives 16.
                const int index =
                    16 + solid(x, y + 1) + 2 * solid(x + 1, y) + 4 * solid(x, y - 1) + 8 * solid(x - 1, y);
                put(provider->minimap_tile_image(static_cast<size_t>(index)), x, y);
            }
        }
    }
    // As in the other renderers, the cache pair is updated only after the canvas is complete.
    last_surface = image_to_cairo_surface(canvas);
    last_rules = rules;
    return last_surface;
}

// --- Entities ----------------------------------------------------------------------------------

void AbstractEntityRenderer::note_reach(double px, double py, double width, double height, double x, double y,
                                        double cell) {
    // Keeps the largest overhang of the painted rectangle past the cell on any side. A sprite at
    // px -4 with width 32 in a cell of 24 at x 0 overhangs 4 on the left and -4 + 32 - 24 = 4 on
    // the right. It never shrinks here.
    reach_px = std::max({reach_px, x - px, y - py, px + width - (x + cell), py + height - (y + cell)});
}

void AbstractEntityRenderer::paint_in_cell(const Cairo::RefPtr<Cairo::Context>& ctx, const RoomSurface& surface,
                                           double px, double py, double x, double y, double cell, double alpha) {
    // A null surface neither paints nor widens reach_px.
    if (!surface) return;
    note_reach(px, py, surface->get_width(), surface->get_height(), x, y, cell);
    paint_nearest(ctx, surface, px, py, alpha);
}

void FullMapEntityRenderer::draw_monster(const Cairo::RefPtr<Cairo::Context>& ctx, int md_idx,
                                         const std::optional<lf::Pmd2ScriptDirection>& direction, double x, double y) {
    // Without a sprite provider nothing is drawn and reach_px is unchanged. An absent direction
    // passes 0 as the direction id.
    if (!parent.sprite_provider) return;
    const auto sprite =
        parent.sprite_provider->get_monster(md_idx, direction ? direction->ssa_id : 0, parent.redraw_callback());
    // The sprite's own offsets are subtracted so that its anchor lands at the cell's horizontal
    // centre, three quarters of the way down.
    paint_in_cell(ctx, sprite.surface, x - sprite.x_offset + ROOM_CHUNK / 2.0, y - sprite.y_offset + 0.75 * ROOM_CHUNK, x,
                  y, ROOM_CHUNK);
}

void FullMapEntityRenderer::draw_trap(const Cairo::RefPtr<Cairo::Context>& ctx, int trap, double x, double y) {
    if (!parent.sprite_provider) return;
    paint_in_cell(ctx, parent.sprite_provider->get_for_trap(trap, parent.redraw_callback()).surface, x, y, x, y, ROOM_CHUNK);
}

void FullMapEntityRenderer::draw_item(const Cairo::RefPtr<Cairo::Context>& ctx, int item_id, double x, double y,
                                      bool buried) {
    const size_t count = parent.module ? parent.module->item_count() : 0;
    // An id outside [0, item_count), a missing module (count 0) or a missing provider draws a blue
    // disc with a black outline instead, at half opacity when buried. Reach is widened by half a
    // pixel all round for the 1-pixel stroke.
    if (item_id < 0 || static_cast<size_t>(item_id) >= count || !parent.sprite_provider) {
        note_reach(x - 0.5, y - 0.5, ROOM_CHUNK + 1, ROOM_CHUNK + 1, x, y, ROOM_CHUNK);  // the outline's outer half
        ctx->save();
        ctx->arc(x + ROOM_CHUNK / 2.0, y + ROOM_CHUNK / 2.0, ROOM_CHUNK / 2.0, 0, 2 * M_PI);
        ctx->set_source_rgba(0, 0.3, 1, buried ? 0.5 : 1);
        ctx->fill_preserve();
        ctx->set_line_width(1);
        ctx->set_source_rgba(0, 0, 0, 1);
        ctx->stroke();
        ctx->restore();
        return;
    }
    const auto entry = parent.module->get_item(item_id);
    const auto sprite = parent.sprite_provider->get_for_item(entry, parent.redraw_callback());
    // Item sprites sit 4 pixels in from the cell's corner; buried items are painted at half
    // opacity.
    paint_in_cell(ctx, sprite.surface, x + 4, y + 4, x, y, ROOM_CHUNK, buried ? 0.5 : 1.0);
}

void FullMapEntityRenderer::draw_action(const Cairo::RefPtr<Cairo::Context>& ctx, const lf::FixedFloorActionRule& action,
                                        double x, double y) {
    using lf::TileRuleType;
    if (const auto* entity = std::get_if<lf::EntityRule>(&action)) {
        if (!parent.entity_rule_container) return;
        const auto records = parent.entity_rule_container->get(entity->entity_rule_id);
        if (!records) return;
        // One entity rule may stack a trap, an item and a monster, drawn in that order. Trap ids
        // at or above RENDERER_TRAP_COUNT and item or monster ids of 0 or below draw nothing.
        if (records->tile.trap_id < RENDERER_TRAP_COUNT) draw_trap(ctx, records->tile.trap_id, x, y);
        if (records->item.item_id > 0) draw_item(ctx, records->item.item_id, x, y, false);
        if (records->monster.md_idx > 0) draw_monster(ctx, records->monster.md_idx, entity->direction, x, y);
    } else if (const auto* tile = std::get_if<lf::TileRule>(&action)) {
        switch (tile->tr_type) {
            case TileRuleType::LEADER_SPAWN:
                parent.draw_placeholder(0, x, y, tile->direction, ctx);
                break;
            case TileRuleType::ATTENDANT1_SPAWN:
                parent.draw_placeholder(10, x, y, tile->direction, ctx);
                break;
            case TileRuleType::ATTENDANT2_SPAWN:
                parent.draw_placeholder(11, x, y, tile->direction, ctx);
                break;
            case TileRuleType::ATTENDANT3_SPAWN:
                parent.draw_placeholder(15, x, y, tile->direction, ctx);
                break;
            case TileRuleType::FL_WA_ROOM_FLAG_0C:
            case TileRuleType::FL_WA_ROOM_FLAG_0D:
                draw_trap(ctx, TRAP_SPRITE_ROOM_FLAG, x, y);
                break;
            case TileRuleType::WARP_ZONE:
            case TileRuleType::WARP_ZONE_2:
                draw_trap(ctx, TRAP_SPRITE_STAIRS, x, y);
                break;
            default:
                break;
        }
    } else if (const auto* direct = std::get_if<lf::DirectRule>(&action)) {
        using lf::GeneratedTileType;
        const auto& generated = direct->tile;
        // The shop marker is drawn before the cell's content, so the content covers it.
        if (generated.room_type == lf::RoomType::KECLEON_SHOP) draw_trap(ctx, TRAP_SPRITE_SHOP, x, y);
        switch (generated.typ) {
            case GeneratedTileType::PLAYER_SPAWN:
            case GeneratedTileType::ENEMY:
                draw_monster(ctx, direct->itmtpmon_id, direct->direction, x, y);
                break;
            case GeneratedTileType::STAIRS:
                draw_trap(ctx, TRAP_SPRITE_STAIRS, x, y);
                break;
            case GeneratedTileType::TRAP:
                draw_trap(ctx, direct->itmtpmon_id, x, y);
                break;
            case GeneratedTileType::BURIED_ITEM:
                draw_item(ctx, direct->itmtpmon_id, x, y, true);
                break;
            case GeneratedTileType::ITEM:
                draw_item(ctx, direct->itmtpmon_id, x, y, false);
                break;
            case GeneratedTileType::NOTHING:
                break;
        }
        // The monster-house tint comes last, so it lies over everything drawn in the cell.
        if (generated.room_type == lf::RoomType::MONSTER_HOUSE) {
            ctx->save();
            ctx->set_source_rgba(1, 0, 0, 0.2);
            ctx->rectangle(x, y, ROOM_CHUNK, ROOM_CHUNK);
            ctx->fill();
            ctx->restore();
        }
    }
}

MinimapEntityRenderer::MinimapEntityRenderer(FixedRoomDrawer& parent_drawer,
                                             std::shared_ptr<const MinimapProvider> minimap)
    : AbstractEntityRenderer(parent_drawer), provider(std::move(minimap)) {}

void MinimapEntityRenderer::draw_action(const Cairo::RefPtr<Cairo::Context>& ctx, const lf::FixedFloorActionRule& action,
                                        double x, double y) {
    using lf::TileRuleType;
    // Paints a minimap cell tile at the cell's corner and counts it in reach_px.
    auto tile_at = [&](size_t index) { paint_in_cell(ctx, provider->get_minimap_tile(index), x, y, x, y, MINI_CELL); };
    if (const auto* entity = std::get_if<lf::EntityRule>(&action)) {
        if (!parent.entity_rule_container) return;
        const auto records = parent.entity_rule_container->get(entity->entity_rule_id);
        if (!records) return;
        // The wonder tile is tested first, so it gets tile 7 rather than falling into the generic
        // trap tile 4.
        if (records->tile.trap_id == RENDERER_WONDER_TILE) {
            tile_at(7);
        } else if (records->tile.trap_id < RENDERER_TRAP_COUNT) {
            tile_at(4);
        }
        // As on the full map, trap, item and monster marks stack in the same cell, each later one
        // blended over the earlier.
        if (records->item.item_id > 0) tile_at(3);
        if (records->monster.md_idx > 0) tile_at(is_enemy_spawn(records->monster.enemy_settings) ? 2 : 10);
    } else if (const auto* tile = std::get_if<lf::TileRule>(&action)) {
        switch (tile->tr_type) {
            case TileRuleType::LEADER_SPAWN:
                tile_at(8);
                break;
            case TileRuleType::ATTENDANT1_SPAWN:
            case TileRuleType::ATTENDANT2_SPAWN:
            case TileRuleType::ATTENDANT3_SPAWN:
                tile_at(10);
                break;
            case TileRuleType::FL_WA_ROOM_FLAG_0C:
            case TileRuleType::FL_WA_ROOM_FLAG_0D:
                tile_at(9);
                break;
            case TileRuleType::WARP_ZONE:
            case TileRuleType::WARP_ZONE_2:
                tile_at(5);
                break;
            default:
                break;
        }
    } else if (const auto* direct = std::get_if<lf::DirectRule>(&action)) {
        using lf::GeneratedTileType;
        switch (direct->tile.typ) {
            case GeneratedTileType::PLAYER_SPAWN:
                tile_at(8);
                break;
            case GeneratedTileType::ENEMY:
                tile_at(2);
                break;
            case GeneratedTileType::STAIRS:
                tile_at(6);
                break;
            case GeneratedTileType::TRAP:
                tile_at(direct->itmtpmon_id == RENDERER_WONDER_TILE ? 7 : 4);
                break;
            case GeneratedTileType::BURIED_ITEM:
                // Buried items use the provider's separate buried tile rather than an indexed
                // cell.
                paint_in_cell(ctx, provider->get_buried_item_tile(), x, y, x, y, MINI_CELL);
                break;
            case GeneratedTileType::ITEM:
                tile_at(3);
                break;
            case GeneratedTileType::NOTHING:
                break;
        }
        const auto room = direct->tile.room_type;
        // The room tint is painted after the cell's tile: yellow for a shop and red for a monster
        // house, both at 0.2 alpha.
        if (room == lf::RoomType::KECLEON_SHOP || room == lf::RoomType::MONSTER_HOUSE) {
            ctx->save();
            if (room == lf::RoomType::KECLEON_SHOP) {
                ctx->set_source_rgba(1, 1, 0, 0.2);
            } else {
                ctx->set_source_rgba(1, 0, 0, 0.2);
            }
            ctx->rectangle(x, y, MINI_CELL, MINI_CELL);
            ctx->fill();
            ctx->restore();
        }
    }
}

}  // namespace lanternox::dungeon
