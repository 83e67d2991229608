// Map backgrounds (MAP_BG/: the list, and per background its layout, tiles, palettes and animated
// tiles) and the background pictures of BACK/ and TOP/. Entries 0 to 8 carry the names of the
// static data's levels; the entries after them each show one case the editor must handle (two
// layers with animation, the logo map, shared files, an animated-tile slot without frames, a
// palette past the primary range, names outside the usual form, the large world map). The full
// variant adds generated backgrounds up to the game's scale. Every background draws from its own
// random source seeded by its name, so the small and full variants hold identical copies of the
// backgrounds they share.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/bg_list/bg_list_handler.h"
#include "lanternox_files/bgp/bgp_handler.h"
#include "lanternox_files/bma/bma_handler.h"
#include "lanternox_files/bpa/bpa_handler.h"
#include "lanternox_files/bpc/bpc_handler.h"
#include "lanternox_files/bpl/bpl_handler.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_demo {

namespace {

using namespace lanternox_files;

// Upper bound on background entries in the full variant; names that collide with ones already used
// are skipped, so the full list can hold fewer than this many.
constexpr size_t FULL_BACKGROUNDS = 180;
constexpr int T = BPC_TILE_DIM;

// Deterministic generator: the constructor hashes the name with 32-bit FNV-1a and `next` steps a
// 32-bit xorshift. Because every background seeds its own instance from its name, adding, removing
// or reordering draws inside one generator function changes the content of every background built
// after that point in the same sequence, but no other background.
class Rng {
public:
    explicit Rng(const std::string& name) {
        uint32_t h = 2166136261u;
        for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
        // A zero xorshift state would stay zero forever, so a zero hash is replaced by 1.
        state = h ? h : 1;
    }
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Returns a value in [0, n) by modulo; for n of zero or less it returns 0 without drawing, so
    // the sequence is not advanced.
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint32_t>(n)); }
    // True for `percent` of the 100 possible draws; for example, chance(15) is true when the draw
    // is 0 to 14.
    bool chance(int percent) { return below(100) < percent; }

private:
    uint32_t state;
};

struct SlotDescription {
    uint16_t tiles = 0;
    uint16_t frames = 0;
    uint16_t duration = 0;
};

struct MapDescription {
    std::string name;
    int width = 12, height = 10;           // chunks
    int camera_width = 0, camera_height = 0;  // tiles; 0: the chunks' area
    int layers = 1;
    int tiles = 40;                        // own tiles of each BPC layer
    int chunks = 24;                       // chunks of each BPC layer, chunk 0 included
    int palettes = 6;
    bool palette_animation = false;
    int collision_layers = 0;
    bool data_layer = false;
    // Indexed by slot: slots 0 to 3 belong to BPC layer 0 and slots 4 to 7 to BPC layer 1. An
    // empty optional means no BPA for that slot.
    std::array<std::optional<SlotDescription>, BG_LIST_BPA_SLOTS> slots{};
    bool palette_14_chunk = false;
    std::string bpc_name{};  // a BPC shared with another entry; empty: its own
    std::string bpl_name{};  // the same for the BPL
};

// Each palette takes three draws, even when it lies beyond `palettes`. Colour c adds c * 12 to
// each halved base, and red also adds pal * 3. For example, r0 = 100 gives colour 15 of palette 2
// a red of 50 + 180 + 6 = 236. Values are clamped at 255.
Palette make_palette(Rng& rng, int pal) {
    // A ramp from dark to light around a hue chosen per palette.
    const int r0 = 40 + rng.below(120), g0 = 40 + rng.below(120), b0 = 40 + rng.below(120);
    Palette palette(BPL_IMG_PAL_LEN * 3);
    for (int c = 0; c < 16; ++c) {
        const int k = c * 12;
        palette[c * 3] = static_cast<uint8_t>(std::min(255, r0 / 2 + k + pal * 3));
        palette[c * 3 + 1] = static_cast<uint8_t>(std::min(255, g0 / 2 + k));
        palette[c * 3 + 2] = static_cast<uint8_t>(std::min(255, b0 / 2 + k));
    }
    return palette;
}

// A tile of a few colours in one of several patterns; `holes` leaves parts transparent.
Tile make_tile(Rng& rng, bool holes) {
    Tile tile{};
    const int kind = rng.below(5);
    // Both colours lie in 1 to 15, so before holes are cut every pixel is non-zero.
    const uint8_t a = static_cast<uint8_t>(1 + rng.below(15));
    const uint8_t b = static_cast<uint8_t>(1 + rng.below(15));
    for (int y = 0; y < T; ++y) {
        for (int x = 0; x < T; ++x) {
            uint8_t v = a;
            switch (kind) {
                case 0: v = ((x / 2 + y / 2) % 2) ? a : b; break;        // checks
                case 1: v = (y % 4 < 2) ? a : b; break;                    // stripes
                case 2: v = static_cast<uint8_t>(1 + (x + y + a) % 15); break;  // ramp
                case 3: v = (x == y || x == T - 1 - y) ? b : a; break;     // cross
                default: v = ((x * 3 + y * 5 + a) % 7 == 0) ? b : a; break;  // speckles
            }
            // Holes set pixels to 0. Checks lose every third diagonal (x + y divisible by 3), and
            // the other patterns lose the two left columns and the two top rows.
            if (holes && (kind == 0 ? (x + y) % 3 == 0 : (x < 2 || y < 2))) v = 0;
            tile[y * T + x] = v;
        }
    }
    return tile;
}

// Animated tiles: a wave pattern that moves one pixel a frame.
Bpa make_bpa(Rng& rng, const SlotDescription& description) {
    Bpa bpa;
    // A slot whose description has no frames gets a BPA with no tiles and no frame info.
    bpa.number_of_tiles = description.frames ? description.tiles : 0;
    for (uint16_t f = 0; f < description.frames; ++f) bpa.frame_info.push_back({description.duration, 0});
    // Only one draw is taken for the whole BPA. Pixels use colour a (1 to 7) or a + 8 (9 to 15).
    const uint8_t a = static_cast<uint8_t>(1 + rng.below(7));
    // Tiles are stored frame by frame: every tile of frame 0, then every tile of frame 1. Each
    // frame moves the diagonal bands on by 2 in x + y, and each tile is offset by its index.
    for (uint16_t f = 0; f < description.frames; ++f) {
        for (uint16_t t = 0; t < bpa.number_of_tiles; ++t) {
            Tile tile{};
            for (int y = 0; y < T; ++y) {
                for (int x = 0; x < T; ++x) {
                    tile[y * T + x] = static_cast<uint8_t>(((x + y + f * 2 + t) % 8 < 4) ? a : a + 8);
                }
            }
            bpa.tiles.push_back(tile);
        }
    }
    return bpa;
}

BpcLayer make_bpc_layer(Rng& rng, const MapDescription& description, bool holes,
                        const std::array<uint16_t, 4>& slot_tiles) {
    BpcLayer layer;
    layer.number_tiles = static_cast<uint16_t>(description.tiles);
    for (int i = 0; i < description.tiles; ++i) layer.tiles.push_back(make_tile(rng, holes));
    // The per-slot animated tile counts are recorded in the layer. Their sum is the range of
    // animated indices used below.
    layer.bpas = slot_tiles;
    int animated = 0;
    for (uint16_t count : slot_tiles) animated += count;
    layer.chunk_tilemap_len = static_cast<uint16_t>(description.chunks);
    // Chunk 0 is counted in `chunk_tilemap_len` but no entries are generated for it, so the
    // tilemap's first chunk is chunk 1.
    for (int c = 1; c < description.chunks; ++c) {
        // When the layer has animated tiles, chunks 1, 5, 9 and so on are animated, and their even
        // entries point into the indices that follow the static tiles.
        const bool animated_chunk = animated > 0 && c % 4 == 1;
        // One palette is drawn per chunk and shared by all its entries.
        const uint8_t pal = static_cast<uint8_t>(rng.below(description.palettes));
        for (size_t e = 0; e < BPC_CHUNK_ENTRIES; ++e) {
            TilemapEntry entry;
            entry.idx = animated_chunk && e % 2 == 0 ? static_cast<uint16_t>(layer.tiles.size() + rng.below(animated))
                                                     : static_cast<uint16_t>(1 + rng.below(description.tiles));
            entry.pal_idx = pal;
            entry.flip_x = rng.chance(20);
            entry.flip_y = rng.chance(10);
            layer.tilemap.push_back(entry);
        }
    }
    return layer;
}

struct MapFiles {
    Bma bma;
    Bpc bpc;
    Bpl bpl;
    std::array<std::optional<Bpa>, BG_LIST_BPA_SLOTS> bpas;
};

// Builds every file of one background from a generator seeded by its name. The fixed order of
// palettes, BPC layers, BPAs, then BMA decides which draws each part receives.
MapFiles make_map(const MapDescription& description) {
    Rng rng(description.name);
    MapFiles files;

    Bpl& bpl = files.bpl;
    // All 16 palettes are generated whatever `palettes` is, so the later draws do not depend on
    // it.
    for (int p = 0; p < 16; ++p) bpl.palettes[p] = make_palette(rng, p);
    bpl.number_palettes = static_cast<uint16_t>(description.palettes);
    if (description.palette_animation) {
        // Palettes 1 and 2 animate, three and two frames.
        bpl.has_palette_animation = true;
        bpl.animation_descriptions.assign(BPL_ANIM_DESCRIPTION_COUNT, {});
        bpl.animation_descriptions[1] = {10, 3};
        bpl.animation_descriptions[2] = {6, 2};
        // Five frames: three for palette 1 followed by two for palette 2. Their bytes come from a
        // formula, so no draws are taken.
        for (int f = 0; f < 5; ++f) {
            Palette frame(BPL_ANIM_COLOURS * 3);
            for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>((i * 17 + f * 60) % 256);
            bpl.animation_palette.push_back(frame);
        }
    }

    Bpc& bpc = files.bpc;
    bpc.number_of_layers = static_cast<uint8_t>(description.layers);
    bpc.layers.clear();
    for (int l = 0; l < description.layers; ++l) {
        std::array<uint16_t, 4> slot_tiles{};
        for (size_t s = 0; s < 4; ++s) {
            const auto& slot = description.slots[l * 4 + s];
            // A slot present but without frames adds no tiles to the layer.
            if (slot && slot->frames > 0) slot_tiles[s] = slot->tiles;
        }
        // In a two-layer map BPC layer 0 is drawn on top, so its tiles have transparent parts.
        bpc.layers.push_back(make_bpc_layer(rng, description, description.layers == 2 && l == 0, slot_tiles));
    }
    if (description.palette_14_chunk) {
        // Overwrites every entry of the first generated chunk (chunk 1) with palette 14. This
        // needs at least two chunks.
        for (size_t e = 0; e < BPC_CHUNK_ENTRIES; ++e) bpc.layers[0].tilemap[BPC_CHUNK_ENTRIES + e].pal_idx = 14;
    }
    for (size_t s = 0; s < BG_LIST_BPA_SLOTS; ++s) {
        // Every present slot gets a BPA here, including one with zero frames.
        if (description.slots[s]) files.bpas[s] = make_bpa(rng, *description.slots[s]);
    }

    Bma& bma = files.bma;
    bma.map_width_chunks = static_cast<uint8_t>(description.width);
    bma.map_height_chunks = static_cast<uint8_t>(description.height);
    bma.map_width_camera =
        static_cast<uint8_t>(description.camera_width ? description.camera_width : description.width * 3);
    bma.map_height_camera =
        static_cast<uint8_t>(description.camera_height ? description.camera_height : description.height * 3);
    bma.number_of_layers = static_cast<uint8_t>(description.layers);
    const size_t cells = static_cast<size_t>(description.width) * description.height;
    // The ground: bands of a few chunks, with some variation, so the picture has regions.
    bma.layer0.assign(cells, 0);
    // Offset in 1 to chunks - 1 that shifts the band pattern per background.
    const int band = 1 + rng.below(description.chunks - 1);
    for (size_t i = 0; i < cells; ++i) {
        const int x = static_cast<int>(i % description.width), y = static_cast<int>(i / description.width);
        // The result is never chunk 0. For example, with 24 chunks, band 5 and the cell x = 9, y =
        // 4: 1 + (5 + 2 + 1) % 23 = 9.
        int chunk = 1 + (band + x / 4 + y / 3) % (description.chunks - 1);
        if (rng.chance(15)) chunk = 1 + rng.below(description.chunks - 1);
        bma.layer0[i] = static_cast<uint16_t>(chunk);
    }
    if (description.layers == 2) {
        bma.layer1 = std::vector<uint16_t>(cells, 0);
        for (auto& c : *bma.layer1) {
            // About 70 % of layer-1 cells stay 0; the rest pick a chunk from 1 upwards.
            if (rng.chance(30)) c = static_cast<uint16_t>(1 + rng.below(description.chunks - 1));
        }
    }
    // The collision and data layers are sized in camera tiles, not chunks.
    const size_t tiles = size_t{bma.map_width_camera} * bma.map_height_camera;
    bma.number_of_collision_layers = static_cast<uint8_t>(description.collision_layers);
    if (description.collision_layers > 0) {
        bma.collision = std::vector<bool>(tiles);
        for (size_t i = 0; i < tiles; ++i) {
            const size_t x = i % bma.map_width_camera, y = i / bma.map_width_camera;
            (*bma.collision)[i] = x == 0 || y == 0 || x + 1 == bma.map_width_camera || y + 1 == bma.map_height_camera;
        }
    }
    if (description.collision_layers > 1) {
        bma.collision2 = std::vector<bool>(tiles);
        // The second collision layer marks every column whose x % 7 equals 3.
        for (size_t i = 0; i < tiles; ++i) (*bma.collision2)[i] = (i % bma.map_width_camera) % 7 == 3;
    }
    if (description.data_layer) {
        bma.unk6 = 1;
        bma.unknown_data_block = std::vector<uint8_t>(tiles, 0);
        // Every 11th tile gets a value, alternating between 0xff at even indices and 0x0a at odd
        // ones.
        for (size_t i = 0; i < tiles; i += 11) (*bma.unknown_data_block)[i] = i % 2 ? 0x0a : 0xff;
    }
    return files;
}

// Only ASCII A to Z are changed. File names are written in lower case, while the list keeps the
// names as given.
std::string lower(std::string name) {
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// Overwrites an existing file or creates a new one, so running again over a ROM replaces the
// files.
void put_file(nds::Rom& rom, const std::string& path, std::vector<uint8_t> bytes) {
    if (rom.file_exists(path)) {
        rom.set_file(path, std::move(bytes));
    } else {
        rom.create_file(path, std::move(bytes));
    }
}

std::vector<MapDescription> demo_map_descriptions(bool small) {
    // The first 9 entries carry the names of the first static data's levels naming them by mapid;
    // levels naming later entries (or none, past the list) leave the names alone.
    auto data = get_orvik_config_for_game_code(DEMO_GAME_CODE);
    std::vector<std::string> level_names(9);
    // The first level naming a given mapid wins; mapids of 9 or above are ignored.
    for (const auto& level : data->script_data.level_list) {
        if (level.mapid < level_names.size() && level_names[level.mapid].empty()) level_names[level.mapid] = level.name;
    }
    std::vector<MapDescription> descriptions;
    for (size_t i = 0; i < level_names.size(); ++i) {
        descriptions.push_back(
            MapDescription{.name = level_names[i].empty() ? "L" + std::to_string(i) : level_names[i]});
    }

    MapDescription& town = descriptions[1];  // two layers with everything a map can have
    town.width = 12;
    town.height = 10;
    town.camera_width = 34;
    town.camera_height = 28;
    town.layers = 2;
    town.tiles = 30;
    town.chunks = 20;
    town.palette_animation = true;
    town.collision_layers = 2;
    town.data_layer = true;
    // Counts are tiles, frames and duration. Slot indices are 0-based here, while the names in the
    // trailing comments are the 1-based numbers used in BPA file names.
    town.slots[1] = SlotDescription{4, 4, 8};   // slot 2, BPC layer 0
    town.slots[5] = SlotDescription{2, 2, 20};  // slot 6, BPC layer 1

    descriptions[2].palettes = 15;
    descriptions[2].palette_14_chunk = true;
    descriptions[3].slots[0] = SlotDescription{0, 0, 0};  // a named slot whose BPA has no frames
    descriptions[4].layers = 2;
    descriptions[4].collision_layers = 1;
    descriptions[5].width = 20;
    descriptions[5].height = 14;
    descriptions[6].slots[2] = SlotDescription{3, 6, 5};
    descriptions[8].data_layer = true;

    descriptions.push_back(MapDescription{.name = "S05P01A", .width = 24, .height = 8, .tiles = 60, .chunks = 40});
    descriptions.push_back(MapDescription{.name = "S01P01A"});
    descriptions.push_back(
        MapDescription{.name = "S01P01B", .width = 8, .height = 6, .bpc_name = "S01P01A", .bpl_name = "S01P01A"});
    descriptions.push_back(MapDescription{.name = "Z01P01A10", .width = 6, .height = 5});
    descriptions.push_back(MapDescription{.name = "e01p01a_free", .width = 7, .height = 4, .layers = 2});
    MapDescription world{.name = "WMAP00",
                         .width = 42,
                         .height = 56,
                         .layers = 2,
                         .tiles = 400,
                         .chunks = 300,
                         .palettes = 12,
                         .palette_animation = true};
    world.slots[0] = SlotDescription{8, 8, 6};
    world.slots[4] = SlotDescription{6, 3, 12};
    descriptions.push_back(world);

    // Names come from a letter, then (i * 7) % 100, then i % 90 + 1. For example, i = 15 gives
    // letters[6] = 'V', 105 % 100 = 5 and 16, so "V05P16A". A name already taken is skipped
    // without a replacement.
    if (!small) {
        std::set<std::string> used;
        for (const MapDescription& description : descriptions) used.insert(description.name);
        const char letters[] = {'S', 'T', 'D', 'G', 'H', 'P', 'V', 'W', 'N'};
        for (size_t i = descriptions.size(); i < FULL_BACKGROUNDS; ++i) {
            const char letter = letters[i % std::size(letters)];
            char name[16];
            std::snprintf(name, sizeof(name), "%c%02zuP%02zuA", letter, (i * 7) % 100, i % 90 + 1);
            if (!used.insert(name).second) continue;
            MapDescription description{.name = name};
            // The parameters come from their own generator seeded by the name. `make_map` later
            // reseeds from the same name, so these draws also repeat the same sequence.
            Rng rng(description.name);
            description.width = 8 + rng.below(24);
            description.height = 6 + rng.below(20);
            description.layers = 1 + rng.below(2);
            description.tiles = 30 + rng.below(200);
            description.chunks = 20 + rng.below(120);
            description.palettes = 4 + rng.below(10);
            description.collision_layers = rng.below(3);
            description.data_layer = rng.chance(30);
            description.palette_animation = rng.chance(20);
            // When present, the BPA is on slot 0 (BPC layer 0) with 2 to 7 tiles, 4 frames and
            // duration 8.
            if (rng.chance(25)) description.slots[0] = SlotDescription{static_cast<uint16_t>(2 + rng.below(6)), 4, 8};
            descriptions.push_back(description);
        }
    }
    return descriptions;
}

Bgp make_bgp(const std::string& name) {
    Rng rng(name);
    Bgp bgp;
    for (int p = 0; p < 16; ++p) bgp.palettes[p] = make_palette(rng, p);
    const int tile_count = 64 + rng.below(200);
    for (int i = 0; i < tile_count; ++i) bgp.tiles.push_back(make_tile(rng, false));
    // Tile indices advance every two columns and three per row, with a small random shift, wrapped
    // to `tile_count`. The palette changes every four rows and cycles through all 16. The right
    // half of each row is flipped horizontally.
    for (size_t i = 0; i < bgp.tilemap.size(); ++i) {
        const int x = static_cast<int>(i % BGP_WIDTH_TILES), y = static_cast<int>(i / BGP_WIDTH_TILES);
        TilemapEntry& e = bgp.tilemap[i];
        e.idx = static_cast<uint16_t>((x / 2 + y * 3 + rng.below(3)) % tile_count);
        e.pal_idx = static_cast<uint8_t>((y / 4) % 16);
        e.flip_x = x >= BGP_WIDTH_TILES / 2;
    }
    return bgp;
}

}  // namespace

// Writes one background's files at a time and adds its entry to the list, then writes the list
// itself, then the BACK/ and TOP/ pictures.
void add_map_bg_content(DemoContext& context) {
    nds::Rom& rom = context.rom;
    rom.create_folder(DIR);
    BgList list;
    for (const MapDescription& description : demo_map_descriptions(context.options.small)) {
        MapFiles files = make_map(description);
        // The BMA is always named after the entry; the BPC and BPL take the shared name when one
        // is given.
        BgListEntry entry{description.name,
                          description.bpc_name.empty() ? description.name : description.bpc_name,
                          description.bpl_name.empty() ? description.name : description.bpl_name,
                          {}};
        const std::string dir = std::string(DIR) + "/";
        put_file(rom, dir + lower(entry.bma_name) + BMA_EXT, FileType::BMA.serialize(files.bma));
        // Shared BPC and BPL files are written only by the entry that owns them; the generated
        // copies of the others are discarded.
        if (description.bpc_name.empty())
            put_file(rom, dir + lower(entry.bpc_name) + BPC_EXT, FileType::BPC.serialize(files.bpc));
        if (description.bpl_name.empty())
            put_file(rom, dir + lower(entry.bpl_name) + BPL_EXT, FileType::BPL.serialize(files.bpl));
        for (size_t s = 0; s < BG_LIST_BPA_SLOTS; ++s) {
            if (!files.bpas[s]) continue;
            // BPA names are the BPL name plus the 1-based slot number, so an entry sharing a BPL
            // also shares its BPA names.
            entry.bpa_names[s] = entry.bpl_name + std::to_string(s + 1);
            put_file(rom, dir + lower(*entry.bpa_names[s]) + BPA_EXT, FileType::BPA.serialize(*files.bpas[s]));
        }
        list.add_level(entry);
    }
    put_file(rom, BG_LIST_PATH, FileType::BG_LIST_DAT.serialize(list));

    // The small variant writes back0 and back1; the full variant writes back0 to back23, each
    // seeded by its name.
    const size_t back_count = context.options.small ? 2 : 24;
    for (size_t i = 0; i < back_count; ++i) {
        const std::string name = "back" + std::to_string(i);
        put_file(rom, "BACK/" + name + "." + BGP_FILE_EXT, FileType::BGP.serialize(make_bgp(name)));
    }
    for (const char* name : {"title", "menu"}) {
        put_file(rom, std::string("TOP/") + name + "." + BGP_FILE_EXT, FileType::BGP.serialize(make_bgp(name)));
    }
}

}  // namespace lanternox_demo
