#include "lanternox/module/dungeon/room_renderers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

constexpr int ROOM_CHUNK = lf::DPC_CHUNK_PX;
constexpr int MINI_CELL = lf::ZMAPPAT_DIM;
constexpr int RENDERER_TRAP_COUNT = 25;

std::shared_ptr<spdlog::logger> room_renderers_log() {
    static auto log = get_logger("lanternox.module.dungeon.renderers");
    return log;
}

RoomSurface clear_surface(int edge) {
    return Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, edge, edge);
}

// A data-folder image as a surface; a clear cell when it cannot be read.
RoomSurface data_image(const char* name) {
    try {
        return image_to_cairo_surface(lximage::Image::read_png_file(data_dir() / name));
    } catch (const std::exception& e) {
        room_renderers_log()->warn("The minimap cell {} could not be read: {}", name, e.what());
        return clear_surface(MINI_CELL);
    }
}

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

constexpr DmaType TERRAIN_KINDS[] = {DmaType::WALL, DmaType::WATER, DmaType::FLOOR};

// The grid's column count (the first row's length) and row count.
std::pair<int, int> grid_size(const lf::DmaRules& rules) {
    if (rules.empty()) return {0, 0};
    return {static_cast<int>(rules.front().size()), static_cast<int>(rules.size())};
}

// A cleared ARGB32 surface, at least 1 x 1 (cairo refuses nothing, but 0 sizes paint nothing).
RoomSurface new_canvas(int width, int height) {
    return Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, std::max(width, 0), std::max(height, 0));
}

// Copies the premultiplied pixels of `tile` into `target` with its top-left at (x, y), clipped.
void blit_copy(unsigned char* target, int target_stride, int target_w, int target_h, const RoomSurface& tile, int x,
               int y) {
    const int w = tile->get_width(), h = tile->get_height();
    const unsigned char* source = tile->get_data();
    const int source_stride = tile->get_stride();
    const int x0 = std::max(0, -x), x1 = std::min(w, target_w - x);
    if (x1 <= x0) return;
    for (int row = std::max(0, -y); row < h && y + row < target_h; ++row) {
        std::memcpy(target + static_cast<ptrdiff_t>(y + row) * target_stride + static_cast<ptrdiff_t>(x + x0) * 4,
                    source + static_cast<ptrdiff_t>(row) * source_stride + static_cast<ptrdiff_t>(x0) * 4,
                    static_cast<size_t>(x1 - x0) * 4);
    }
}

// Composites `tile` over `target` (both premultiplied ARGB32) at (x, y), clipped.
void blit_over(unsigned char* target, int target_stride, int target_w, int target_h, const RoomSurface& tile, int x,
               int y) {
    const int w = tile->get_width(), h = tile->get_height();
    const unsigned char* source = tile->get_data();
    const int source_stride = tile->get_stride();
    for (int row = std::max(0, -y); row < h && y + row < target_h; ++row) {
        auto* out = target + static_cast<ptrdiff_t>(y + row) * target_stride;
        const auto* in = source + static_cast<ptrdiff_t>(row) * source_stride;
        for (int col = std::max(0, -x); col < w && x + col < target_w; ++col) {
            uint32_t s, d;
            std::memcpy(&s, in + static_cast<ptrdiff_t>(col) * 4, 4);
            const uint32_t alpha = s >> 24;
            if (alpha == 0) continue;
            if (alpha != 255) {
                std::memcpy(&d, out + static_cast<ptrdiff_t>(x + col) * 4, 4);
                uint32_t mixed = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const uint32_t sc = (s >> shift) & 0xff, dc = (d >> shift) & 0xff;
                    const uint32_t t = dc * (255 - alpha) + 0x80;
                    mixed |= std::min<uint32_t>(255, sc + ((t + (t >> 8)) >> 8)) << shift;
                }
                s = mixed;
            }
            std::memcpy(out + static_cast<ptrdiff_t>(x + col) * 4, &s, 4);
        }
    }
}

// Chunk surfaces of a tileset or a chunk sheet, made on first use.
template <typename Make>
const RoomSurface& cached_chunk(std::vector<RoomSurface>& cache, size_t index, Make make) {
    if (index >= cache.size()) cache.resize(index + 1);
    if (!cache[index]) cache[index] = make(index);
    return cache[index];
}

// The chunk surface of a tileset's chunk, clear for a chunk the tileset lacks.
RoomSurface tileset_chunk(const DungeonTilesetModels& models, size_t index) {
    if (index >= models.dpc->chunks.size()) return clear_surface(ROOM_CHUNK);
    return image_to_cairo_surface(models.dpc->single_chunk_to_image(index, *models.dpci, models.dpl->palettes).to_rgba());
}

// The whole terrain from the chunk index of every cell, each chunk copied from `chunk`.
template <typename ChunkOf>
RoomSurface compose_chunks(const std::vector<std::vector<uint16_t>>& mappings, int columns, ChunkOf chunk) {
    auto surface = new_canvas(columns * ROOM_CHUNK, static_cast<int>(mappings.size()) * ROOM_CHUNK);
    surface->flush();
    unsigned char* data = surface->get_data();
    const int stride = surface->get_stride(), w = surface->get_width(), h = surface->get_height();
    for (size_t y = 0; y < mappings.size(); ++y) {
        for (size_t x = 0; x < mappings[y].size(); ++x) {
            const RoomSurface& tile = chunk(mappings[y][x]);
            tile->flush();
            blit_copy(data, stride, w, h, tile, static_cast<int>(x) * ROOM_CHUNK, static_cast<int>(y) * ROOM_CHUNK);
        }
    }
    surface->mark_dirty();
    return surface;
}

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

constexpr int RENDERER_WONDER_TILE = static_cast<int>(lf::MappaTrapType::WONDER_TILE);

}  // namespace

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
    const lximage::Image sheet = zmappa.to_image_tiles_minimized(lf::ZMappaTVariation::OPAQUE).to_rgba();
    const int per_row = std::max(1, sheet.width() / MINI_CELL);
    const int count = 4 * (lf::ZMAPPAT_NB_TILES_PER_LINE / 2);
    for (int i = 0; i < count; ++i) {
        const lximage::Image tile = sheet.crop(i % per_row * MINI_CELL, i / per_row * MINI_CELL, MINI_CELL, MINI_CELL);
        if (tile.width() == MINI_CELL && tile.height() == MINI_CELL) {
            tiles.push_back(image_to_cairo_surface(tile));
        } else {
            tiles.push_back(clear_surface(MINI_CELL));
        }
    }
    secondary = data_image("minimap_secondary.png");
    buried = data_image("minimap_buried.png");
}

// --- Terrain -----------------------------------------------------------------------------------

int AbstractTilesetRenderer::chunk_dim() const {
    return ROOM_CHUNK;
}

FixedFloorDrawerTileset::FixedFloorDrawerTileset(DungeonTilesetModels tileset)
    : models(std::move(tileset)), dma_drawer(*models.dma) {
    for (const DmaType kind : TERRAIN_KINDS) {
        single[kind_slot(kind)] = tileset_chunk(models, models.dma->get(kind, 0)[0]);
    }
}

RoomSurface FixedFloorDrawerTileset::get_single_tile(DmaType tile) {
    return single[kind_slot(tile)];
}

RoomSurface FixedFloorDrawerTileset::get_dungeon(const lf::DmaRules& rules) {
    if (last_surface && last_rules == rules) return last_surface;
    // The chunks are drawn once each and copied, which gives what DmaDrawer::draw renders.
    const auto mappings = dma_drawer.get_mappings_for_rules(rules, true, 0);
    std::vector<RoomSurface> chunks;
    last_surface = compose_chunks(mappings, grid_size(rules).first, [&](uint16_t index) -> const RoomSurface& {
        return cached_chunk(chunks, index, [&](size_t i) { return tileset_chunk(models, i); });
    });
    last_rules = rules;
    return last_surface;
}

FixedFloorDrawerBackground::FixedFloorDrawerBackground(DungeonBackgroundModels background_models,
                                                       DummyTileset dummy_tileset)
    : models(std::move(background_models)), dummy(std::move(dummy_tileset)), dma_drawer(*dummy.dma) {
    dummy.chunks = dummy.chunks.to_rgba();
    for (const DmaType kind : TERRAIN_KINDS) {
        single[kind_slot(kind)] = image_to_cairo_surface(chunk_of(dummy.dma->get(kind, 0)[0]));
    }
}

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
    if (!background) {
        background = image_to_cairo_surface(models.dbg->to_image(*models.dpc, *models.dpci, models.dpl->palettes).to_rgba());
    }
    return background;
}

RoomSurface FixedFloorDrawerBackground::get_single_tile(DmaType tile) {
    return single[kind_slot(tile)];
}

RoomSurface FixedFloorDrawerBackground::get_dungeon(const lf::DmaRules& rules) {
    if (last_surface && last_rules == rules) return last_surface;
    const auto mappings = dma_drawer.get_mappings_for_rules(rules, true, 0);
    std::vector<RoomSurface> chunks;
    last_surface = compose_chunks(mappings, grid_size(rules).first, [&](uint16_t index) -> const RoomSurface& {
        return cached_chunk(chunks, index, [&](size_t i) { return image_to_cairo_surface(chunk_of(i)); });
    });
    last_rules = rules;
    return last_surface;
}

FixedFloorDrawerMinimap::FixedFloorDrawerMinimap(std::shared_ptr<const MinimapProvider> minimap)
    : provider(std::move(minimap)) {}

int FixedFloorDrawerMinimap::chunk_dim() const {
    return MINI_CELL;
}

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
    auto surface = new_canvas(columns * MINI_CELL, rows * MINI_CELL);
    surface->flush();
    unsigned char* data = surface->get_data();
    const int stride = surface->get_stride(), w = surface->get_width(), h = surface->get_height();
    const uint32_t wall = 0xff000000u | static_cast<uint32_t>(std::lround(WALL_RGB[0] * 255)) << 16 |
                          static_cast<uint32_t>(std::lround(WALL_RGB[1] * 255)) << 8 |
                          static_cast<uint32_t>(std::lround(WALL_RGB[2] * 255));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) std::memcpy(data + static_cast<ptrdiff_t>(y) * stride + x * 4, &wall, 4);
    }
    // Outside the grid, and anything but floor, counts as a wall side.
    auto solid = [&](int x, int y) {
        if (y < 0 || y >= rows || x < 0 || x >= static_cast<int>(rules[static_cast<size_t>(y)].size())) return 1;
        return rules[static_cast<size_t>(y)][static_cast<size_t>(x)] != DmaType::FLOOR ? 1 : 0;
    };
    auto put = [&](const RoomSurface& tile, int x, int y) {
        tile->flush();
        blit_over(data, stride, w, h, tile, x * MINI_CELL, y * MINI_CELL);
    };
    for (int y = 0; y < rows; ++y) {
        const auto& row = rules[static_cast<size_t>(y)];
        for (int x = 0; x < static_cast<int>(row.size()); ++x) {
            const DmaType kind = row[static_cast<size_t>(x)];
            if (kind == DmaType::WALL) continue;
            put(get_single_tile(kind), x, y);
            if (kind == DmaType::WATER) {
                put(provider->get_secondary_tile(), x, y);
            } else {
                const int index =
                    16 + solid(x, y + 1) + 2 * solid(x + 1, y) + 4 * solid(x, y - 1) + 8 * solid(x - 1, y);
                put(provider->get_minimap_tile(static_cast<size_t>(index)), x, y);
            }
        }
    }
    surface->mark_dirty();
    last_surface = surface;
    last_rules = rules;
    return last_surface;
}

// --- Entities ----------------------------------------------------------------------------------

void AbstractEntityRenderer::note_reach(double px, double py, double width, double height, double x, double y,
                                        double cell) {
    reach_px = std::max({reach_px, x - px, y - py, px + width - (x + cell), py + height - (y + cell)});
}

void AbstractEntityRenderer::paint_in_cell(const Cairo::RefPtr<Cairo::Context>& ctx, const RoomSurface& surface,
                                           double px, double py, double x, double y, double cell, double alpha) {
    if (!surface) return;
    note_reach(px, py, surface->get_width(), surface->get_height(), x, y, cell);
    paint_nearest(ctx, surface, px, py, alpha);
}

void FullMapEntityRenderer::draw_monster(const Cairo::RefPtr<Cairo::Context>& ctx, int md_idx,
                                         const std::optional<lf::Pmd2ScriptDirection>& direction, double x, double y) {
    if (!parent.sprite_provider) return;
    const auto sprite =
        parent.sprite_provider->get_monster(md_idx, direction ? direction->ssa_id : 0, parent.redraw_callback());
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
    paint_in_cell(ctx, sprite.surface, x + 4, y + 4, x, y, ROOM_CHUNK, buried ? 0.5 : 1.0);
}

void FullMapEntityRenderer::draw_action(const Cairo::RefPtr<Cairo::Context>& ctx, const lf::FixedFloorActionRule& action,
                                        double x, double y) {
    using lf::TileRuleType;
    if (const auto* entity = std::get_if<lf::EntityRule>(&action)) {
        if (!parent.entity_rule_container) return;
        const auto records = parent.entity_rule_container->get(entity->entity_rule_id);
        if (!records) return;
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
    auto tile_at = [&](size_t index) { paint_in_cell(ctx, provider->get_minimap_tile(index), x, y, x, y, MINI_CELL); };
    if (const auto* entity = std::get_if<lf::EntityRule>(&action)) {
        if (!parent.entity_rule_container) return;
        const auto records = parent.entity_rule_container->get(entity->entity_rule_id);
        if (!records) return;
        if (records->tile.trap_id == RENDERER_WONDER_TILE) {
            tile_at(7);
        } else if (records->tile.trap_id < RENDERER_TRAP_COUNT) {
            tile_at(4);
        }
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
                paint_in_cell(ctx, provider->get_buried_item_tile(), x, y, x, y, MINI_CELL);
                break;
            case GeneratedTileType::ITEM:
                tile_at(3);
                break;
            case GeneratedTileType::NOTHING:
                break;
        }
        const auto room = direct->tile.room_type;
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
