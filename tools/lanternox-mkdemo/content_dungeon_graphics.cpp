// The dungeon tilesets and backgrounds of DUNGEON/dungeon.bin (added to the container the sprite
// contributor made) and the tileset tables of OVERLAY_10 and ARM9. Every tileset has colours of
// its own; a few carry the cases the editors must handle: no palette animation (tileset 0), both
// animations with 4 and 6 frames (tileset 1), only the second animation (tileset 2), a tileset at
// the scale of the game's largest (tileset 3), an animated and a static background (0 and 1),
// background maps with empty cells and a chunk number past the chunks.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/dungeon_bin/colvec.h"
#include "lanternox_files/dungeon_bin/dbg.h"
#include "lanternox_files/dungeon_bin/dma.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dpla.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/dungeon_bin/img_itm.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/static_data/orvik_config.h"

namespace lanternox_demo {

namespace {

using namespace lanternox_files;

// Tilesets 0 to 169 are stored as dungeon0 to dungeon169. Together with the backgrounds they size
// the properties table (199 rows), and alone they size the secondary terrain table.
constexpr size_t DEMO_TILESETS = 170;
constexpr size_t DEMO_BACKGROUNDS = 29;
// This tileset gets 640 chunks and 900 tiles; every other tileset gets 48 to 80 chunks and 64
// tiles.
constexpr size_t FULL_SCALE_TILESET = 3;

// Palettes of one tileset: 12 ramps around a hue of its own; colour 0 is the dark backdrop.
std::shared_ptr<Dpl> tileset_palettes(size_t seed) {
    // Palette p takes its hue from seed * 47 + p * 29, wrapped at 360, so neighbouring palettes
    // and tilesets differ. The lightness rises with the colour index from 0.15 up to 0.95 at c =
    // 15.
    auto dpl = std::make_shared<Dpl>();
    for (size_t p = 0; p < DPL_MAX_PAL; ++p) {
        Palette& palette = dpl->palettes[p];
        const double hue = std::fmod(static_cast<double>(seed) * 47.0 + static_cast<double>(p) * 29.0, 360.0);
        for (size_t c = 0; c < DPL_PAL_LEN; ++c) {
            const double light = 0.15 + 0.8 * static_cast<double>(c) / 15.0;
            const double h = hue / 60.0;
            // The usual hue-to-RGB step: h picks one of six 60-degree sectors and x is the channel
            // that rises or falls within it. For a hue of 90, h = 1.5, x = 0.5, and sector 1 gives
            // r = 0.5 and g = 1.
            const double x = 1.0 - std::fabs(std::fmod(h, 2.0) - 1.0);
            double r = 0, g = 0, b = 0;
            switch (static_cast<int>(h) % 6) {
                case 0:
                    r = 1, g = x;
                    break;
                case 1:
                    r = x, g = 1;
                    break;
                case 2:
                    g = 1, b = x;
                    break;
                case 3:
                    g = x, b = 1;
                    break;
                case 4:
                    r = x, b = 1;
                    break;
                default:
                    r = 1, b = x;
                    break;
            }
            const double sat = 0.55;
            auto channel = [&](double v) {
                // A saturation of 0.55 blends each channel toward grey. At light 0.95, a channel
                // of 1 gives lround(242.25) = 242, and a channel of 0 gives 0.45 of that.
                return static_cast<uint8_t>(std::lround(255.0 * light * (1.0 - sat + sat * v)));
            };
            // Colour 0 of every palette ignores the hue and is always (16, 16, 24).
            palette[c * 3] = c == 0 ? 16 : channel(r);
            palette[c * 3 + 1] = c == 0 ? 16 : channel(g);
            palette[c * 3 + 2] = c == 0 ? 24 : channel(b);
        }
    }
    return dpl;
}

// Tiles of stone, grass and water patterns; tile 0 is blank.
std::shared_ptr<Dpci> tileset_tiles(size_t seed, size_t count) {
    // Tile 0 stays all zeros. Tile t takes its pattern from (t + seed) % 4, so patterns alternate
    // within a tileset and shift between tilesets. Values are capped at 15, the largest 4-bit
    // index.
    auto dpci = std::make_shared<Dpci>();
    dpci->tiles.push_back(Tile{});
    for (size_t t = 1; t < count; ++t) {
        Tile tile{};
        const size_t style = (t + seed) % 4;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                size_t v = 0;
                switch (style) {
                    case 0:
                        v = 6 + (x * 3 + y * 5 + t) % 7;
                        break;  // stone
                    case 1:
                        v = (x + y + t) % 5 == 0 ? 13 : 4 + (x * y + t) % 5;
                        break;  // grass
                    case 2:
                        v = 9 + (x + 2 * y + t) % 6;
                        break;  // water
                    default:
                        v = (x == 0 || y == 0) ? 2 : 10 + (x ^ y ^ static_cast<int>(t)) % 5;
                        break;  // wall
                }
                tile[static_cast<size_t>(y * 8 + x)] = static_cast<uint8_t>(std::min<size_t>(v, 15));
            }
        }
        dpci->tiles.push_back(tile);
    }
    return dpci;
}

// Chunks whose tiles cycle through the tiles; `palette_of(chunk, entry)` gives each tile's palette.
template <typename PaletteOf>
std::shared_ptr<Dpc> tileset_chunks(size_t count, size_t tiles, PaletteOf palette_of) {
    // Each non-blank chunk holds 9 entries whose tile index stays within 1 to tiles - 1, so no
    // entry uses blank tile 0. With 64 tiles, chunk 1 entry 0 gets 1 + 5 % 63 = 6. tiles must be
    // at least 2, because tiles - 1 is the divisor.
    auto dpc = std::make_shared<Dpc>();
    dpc->chunks.resize(count);
    for (size_t c = 1; c < count; ++c) {  // chunk 0 stays blank
        for (size_t i = 0; i < 9; ++i) {
            TilemapEntry& e = dpc->chunks[c][i];
            e.idx = static_cast<uint16_t>(1 + (c * 5 + i * 3) % (tiles - 1));
            e.flip_x = (c + i) % 4 == 1;
            e.flip_y = (c + i) % 7 == 2;
            e.pal_idx = static_cast<uint8_t>(palette_of(c, i));
        }
    }
    return dpc;
}

std::shared_ptr<Dma> tileset_rules(size_t seed, size_t chunks) {
    // Every chunk mapping and extra points at a chunk from 1 to chunks - 1, never chunk 0. For
    // seed 0 and 48 chunks, mapping 1 is 1 + 13 % 47 = 14. chunks must be at least 2.
    auto dma = std::make_shared<Dma>();
    for (size_t i = 0; i < dma->chunk_mappings.size(); ++i) {
        dma->chunk_mappings[i] = static_cast<uint16_t>(1 + (i * 13 + seed * 7) % (chunks - 1));
    }
    for (size_t i = 0; i < dma->extras.size(); ++i)
        dma->extras[i] = static_cast<uint16_t>(1 + (i * 3 + seed) % (chunks - 1));
    return dma;
}

// Animated palette p with `frames` frames of `duration` game frames: a brightness wave.
void animate(Dpla& dpla, const Dpl& dpl, size_t p, size_t frames, uint16_t duration) {
    // The frames start from palette DPLA_FIRST_ANIMATED_PALETTE + p. Each colour holds one RGB
    // triple per frame, so 4 frames take 12 bytes. The colour is cleared first, so a second call
    // replaces the frames rather than adding to them.
    dpla.enable_for_palette(p);
    const Palette& base = dpl.palettes[DPLA_FIRST_ANIMATED_PALETTE + p];
    for (size_t c = 0; c < DPLA_COLORS_PER_PALETTE; ++c) {
        auto& colour = dpla.colors[p * DPLA_COLORS_PER_PALETTE + c];
        colour.clear();
        for (size_t f = 0; f < frames; ++f) {
            for (size_t k = 0; k < 3; ++k) {
                // Shifts run from -30 to +59 before clamping. For frame 1, colour 0, red: 40 % 90
                // - 30 = +10.
                const int shifted = base[c * 3 + k] + static_cast<int>((f * 40 + c * 8 + k * 20) % 90) - 30;
                colour.push_back(static_cast<uint8_t>(std::clamp(shifted, 0, 255)));
            }
        }
        dpla.durations_per_frame_for_colors[p * DPLA_COLORS_PER_PALETTE + c] = duration;
    }
}

// Several names in the pack can point at the same objects: the small variant's reused tilesets do
// this.
struct DemoTileset {
    std::shared_ptr<Dma> dma;
    std::shared_ptr<Dpc> dpc;
    std::shared_ptr<Dpci> dpci;
    std::shared_ptr<Dpl> dpl;
    std::shared_ptr<Dpla> dpla;
};

DemoTileset make_tileset(size_t i) {
    DemoTileset t;
    t.dpl = tileset_palettes(i);
    t.dpla = std::make_shared<Dpla>();
    // Other tilesets get 48 + (i % 5) * 8 chunks; tileset 7, for example, gets 48 + 16 = 64. The
    // Dpla starts empty, so a tileset that animate never touches has no palette animation.
    const size_t chunks = i == FULL_SCALE_TILESET ? 640 : 48 + i % 5 * 8;
    const size_t tiles = i == FULL_SCALE_TILESET ? 900 : 64;
    t.dpci = tileset_tiles(i, tiles);
    switch (i) {
        case 0:  // no animation; palettes 0 to 9 only
            t.dpc = tileset_chunks(chunks, tiles, [](size_t c, size_t e) { return (c + e / 3) % 10; });
            break;
        case 1:  // both animations; chunks in palettes 0-9, some with 10, some with 11
            t.dpc = tileset_chunks(chunks, tiles, [](size_t c, size_t e) {
                if (c % 6 == 1 && e == 4) return size_t{10};
                if (c % 6 == 2 && e == 4) return size_t{11};
                return (c + e) % 10;
            });
            animate(*t.dpla, *t.dpl, 0, 4, 8);
            animate(*t.dpla, *t.dpl, 1, 6, 3);
            break;
        case 2:  // only animation 1: chunks all in palette 10, or all in 11
            t.dpc =
                tileset_chunks(chunks, tiles, [](size_t c, size_t) { return c % 2 == 0 ? size_t{10} : size_t{11}; });
            animate(*t.dpla, *t.dpl, 1, 5, 6);
            break;
        default:
            // Tileset 6 gets animation 0 with 2 + 2 = 4 frames of 10 game frames. Tileset 5 gets
            // animation 1 with 3 + 2 = 5 frames of 10. Tileset 3 falls here as well and gets
            // animation 0 with 5 frames of 7.
            t.dpc = tileset_chunks(chunks, tiles, [i](size_t c, size_t e) { return (c * 3 + e + i) % DPL_MAX_PAL; });
            if (i % 3 == 0) animate(*t.dpla, *t.dpl, 0, 2 + i % 4, static_cast<uint16_t>(4 + i % 9));
            if (i % 4 == 1) animate(*t.dpla, *t.dpl, 1, 3 + i % 3, static_cast<uint16_t>(5 + i % 7));
            break;
    }
    // Built last, from the final chunk count, so every mapping stays below it.
    t.dma = tileset_rules(i, chunks);
    return t;
}

std::shared_ptr<Dbg> background_map(size_t i, size_t chunks) {
    // 0 marks an empty cell. The field cells use chunks 1 to chunks - 1.
    auto dbg = std::make_shared<Dbg>();
    for (size_t y = 0; y < DBG_WIDTH_AND_HEIGHT; ++y) {
        for (size_t x = 0; x < DBG_WIDTH_AND_HEIGHT; ++x) {
            // A frame of empty cells around a field of chunks.
            const bool empty = x < 2 || y < 2 || x >= DBG_WIDTH_AND_HEIGHT - 2 || y >= DBG_WIDTH_AND_HEIGHT - 2;
            dbg->mappings[y * DBG_WIDTH_AND_HEIGHT + x] =
                empty ? 0 : static_cast<uint16_t>(1 + (x * 7 + y * 3 + i) % (chunks - 1));
        }
    }
    // Written after the loop, so it replaces cell (5, 5)'s field value with a number 3 past the
    // last chunk.
    dbg->mappings[5 * DBG_WIDTH_AND_HEIGHT + 5] = static_cast<uint16_t>(chunks + 3);  // past the chunks
    return dbg;
}

// One colour map per weather: the first leaves colours as they are, the others tint, darken
// or wash them out, each its own way.
std::shared_ptr<Colvec> weather_colormaps(size_t count) {
    // Map 0 is the identity, since n * 1.0 + 0 = n. Map 1, red: gain 0.85 and lift 37 turn 100
    // into 122. The results are clamped to 0 to 255.
    auto colvec = std::make_shared<Colvec>();
    for (size_t m = 0; m < count; ++m) {
        std::vector<uint8_t> map(COLVEC_ENTRIES * 3);
        for (size_t n = 0; n < COLVEC_ENTRIES; ++n) {
            for (size_t k = 0; k < 3; ++k) {
                const double v = static_cast<double>(n);
                const double gain = m == 0 ? 1.0 : 0.55 + 0.1 * static_cast<double>((m * 3 + k * 5) % 7);
                const double lift = m == 0 ? 0.0 : static_cast<double>((m * 37 + k * 61) % 80);
                map[n * 3 + k] = static_cast<uint8_t>(std::clamp(std::lround(v * gain + lift), 0L, 255L));
            }
        }
        colvec->colormaps.push_back(std::move(map));
    }
    return colvec;
}

void put_dungeon_bin(nds::Rom& rom, const DungeonBinPack& pack) {
    // Replaces the container when it already exists (the sprite contributor's), and creates it
    // otherwise.
    if (rom.file_exists(DUNGEON_BIN_PATH)) {
        rom.set_file(DUNGEON_BIN_PATH, FileType::DUNGEON_BIN.serialize(pack));
    } else {
        rom.create_file(DUNGEON_BIN_PATH, FileType::DUNGEON_BIN.serialize(pack));
    }
}

}  // namespace

void add_dungeon_graphics_content(DemoContext& context) {
    nds::Rom& rom = context.rom;
    auto data = get_orvik_config_for_game_code(DEMO_GAME_CODE);
    HandlerOptions options;
    options.static_data = data;
    rom.create_folder("DUNGEON");
    // Starting from the existing container keeps whatever the sprite contributor stored there;
    // these entries are added beside it.
    std::shared_ptr<DungeonBinPack> pack =
        rom.file_exists(DUNGEON_BIN_PATH) ? FileType::DUNGEON_BIN.deserialize(rom.get_file(DUNGEON_BIN_PATH), options)
                                          : std::make_shared<DungeonBinPack>(options);

    // The small variant shares the content of the plain tilesets; its tables stay complete.
    std::vector<DemoTileset> made;
    for (size_t i = 0; i < DEMO_TILESETS; ++i) {
        // In the small variant only tilesets 0 to 7 are built, so made[k] is tileset k. Later ones
        // reuse tilesets 4 to 7 (tileset 13 reuses made[5]), which keeps the special cases 0 to 3
        // unique. The reference t is used before the next push_back can move made's storage.
        const bool own = !context.options.small || i < 8;
        if (own) made.push_back(make_tileset(i));
        const DemoTileset& t = own ? made.back() : made[4 + i % 4];
        const std::string base = "dungeon" + std::to_string(i);
        pack->set(base + ".dma", t.dma);
        pack->set(base + ".dpc", t.dpc);
        pack->set(base + ".dpci", t.dpci);
        pack->set(base + ".dpl", t.dpl);
        pack->set(base + ".dpla", t.dpla);
    }
    for (size_t i = 0; i < DEMO_BACKGROUNDS; ++i) {
        // Seeds 200 to 205 all take the default case. For background 0, seed 200 has no animation,
        // so animation 0 is added here and every third chunk's first entry is moved into palette
        // 10. Background 1's seed 201 has both animations, and the empty Dpla makes it static.
        DemoTileset t = make_tileset(200 + i % 6);
        if (i == 0) {
            animate(*t.dpla, *t.dpl, 0, 3, 10);
            for (size_t c = 1; c < t.dpc->chunks.size(); c += 3) t.dpc->chunks[c][0].pal_idx = 10;
        } else if (i == 1) {
            t.dpla = std::make_shared<Dpla>();
        }
        const std::string base = "dungeon_bg" + std::to_string(i);
        // The map is sized from this background's own chunk count, so its out-of-range cell lands
        // exactly 3 past the end.
        pack->set(base + ".dbg", background_map(i, t.dpc->chunks.size()));
        pack->set(base + ".dpc", t.dpc);
        pack->set(base + ".dpci", t.dpci);
        pack->set(base + ".dpl", t.dpl);
        pack->set(base + ".dpla", t.dpla);
    }
    // One item icon entry stays empty, after every icon an item uses.
    if (pack->contains("items.itm.img")) pack->get_as<ImgItm>("items.itm.img")->sprites.emplace_back();
    // One colour map per weather name in the static data, or a single identity map when that block
    // is absent.
    const auto* weathers = data->string_index_data.string_blocks.find("Weather Names");
    pack->set("colormap.colvec", weather_colormaps(weathers ? weathers->size() : 1));
    // Serialized once, after every entry is set.
    put_dungeon_bin(rom, *pack);

    // The tables: every field varies over its range.
    std::vector<TilesetProperties> properties(DEMO_TILESETS + DEMO_BACKGROUNDS);
    for (size_t i = 0; i < properties.size(); ++i) {
        // Different steps keep the fields from moving in lockstep. The row index i wraps over each
        // enum's member list.
        auto pick = [i](auto members, size_t step) { return members[(i * step) % members.size()].value; };
        properties[i].map_color = pick(tileset_enum_members<TilesetMapColor>(), 1);
        properties[i].stirring_effect = pick(tileset_enum_members<TilesetStirringEffect>(), 3);
        properties[i].secret_power_effect = pick(tileset_enum_members<TilesetSecretPowerEffect>(), 5);
        properties[i].camouflage_type = poke_type_members()[(i * 7 + 1) % poke_type_members().size()];
        properties[i].nature_power_move_entry = pick(tileset_enum_members<TilesetNaturePowerMoveEntry>(), 2);
        properties[i].weather_effect = pick(tileset_enum_members<TilesetWeatherEffect>(), 4);
        // True for rows 4, 15, 26 and so on.
        properties[i].full_water_floor = i % 11 == 4;
    }
    // The tables are written into copies of overlay 10 and ARM9, which are then put back into the
    // ROM.
    std::vector<uint8_t> overlay10 = rom.overlay(10).data;
    HardcodedDungeons::set_tileset_properties(properties, overlay10, *data);
    rom.set_overlay(10, std::move(overlay10));

    std::vector<SecondaryTerrainTableEntry> terrains(DEMO_TILESETS);
    for (size_t i = 0; i < terrains.size(); ++i) {
        // The index sequence starts 0, 2, 1, 0, 2, 1, 0 and then shifts once every 7 rows: row 7
        // gives (14 + 1) % 3 = 0.
        terrains[i] = tileset_enum_members<SecondaryTerrainTableEntry>()[(i * 2 + i / 7) % 3].value;
    }
    std::vector<uint8_t> arm9 = rom.arm9();
    HardcodedDungeons::set_secondary_terrains(terrains, arm9, *data);
    rom.set_arm9(std::move(arm9));
}

}  // namespace lanternox_demo
