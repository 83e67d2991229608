// The skeleton every other contributor builds on: header, ARM9 and ARM7 binaries, the 36 ARM9
// overlays, the banner and the game's top-level folders.
#include <array>
#include <string>

#include "demo_rom.h"

namespace lanternox_demo {

namespace {

// Each filler call keeps drawing from the same next_random sequence, so changing this size or the
// order of the calls below changes the bytes of everything filled after it.
constexpr uint32_t ARM9_SIZE = 0x4b000;
constexpr uint32_t ARM7_SIZE = 0x26000;
constexpr uint32_t OVERLAY_COUNT = 36;
// Overlay n is placed at this address plus n * 0x100, whatever its size: overlay 0 at 0x022bc000,
// overlay 35 at 0x022be300.
constexpr uint32_t OVERLAY_RAM_BASE = 0x022bc000;

// add_base_content creates these 18 folders at the top level, in this order.
const std::array<const char*, 18> TOP_FOLDERS = {
    "BACK", "BALANCE", "DUNGEON", "EFFECT", "FONT", "GROUND", "MAP_BG", "MESSAGE", "MONSTER",
    "SCRIPT", "SOUND", "SYSTEM", "TABLEDAT", "TOP", "FIXED_ROOM", "RESCUE", "WAZA", "MAP",
};

// Takes one next_random word per 4 bytes and stores its bytes low byte first; a short last word
// drops its high bytes. For size 6: bytes 0-3 come from the first word, bytes 4-5 from the two low
// bytes of the second.
std::vector<uint8_t> filler(DemoContext& context, size_t size) {
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; i += 4) {
        uint32_t word = context.next_random();
        for (size_t b = 0; b < 4 && i + b < size; ++b) out[i + b] = static_cast<uint8_t>(word >> (8 * b));
    }
    return out;
}

// Overlay sizes vary like the real game's: a few large dungeon-mode overlays, many small ones.
uint32_t overlay_size(uint32_t id) {
    // Ids without their own case get 0x800 plus a step of 0x5a0 per id, wrapped below 0xa000: id 1
    // is 0xda0 and id 35 is 0x800 + 0x24e0 = 0x2ce0.
    switch (id) {
        case 10: return 0x1f000;
        case 11: return 0x48000;
        case 13: return 0x3000;
        case 29: return 0x77000;
        default: return 0x800 + (id * 0x5a0) % 0xa000;
    }
}

// A small lantern on a dark background, drawn into the 32x32 4-bit icon (8x8 tiles, low nibble
// first).
nds::Banner demo_banner() {
    nds::Banner banner;
    constexpr std::array<uint16_t, 16> palette = {
        0x0000, 0x1063, 0x2108, 0x318c, 0x03ff, 0x021f, 0x001f, 0x7fff,
        0x4210, 0x2d6b, 0x0319, 0x5294, 0x7c00, 0x03e0, 0x7c1f, 0x6318,
    };
    banner.icon_palette = palette;
    // The checks run in order, so the handle and the plates win over the frame. Inside the glass,
    // the colour falls off with the squared distance from (16, 17): (16, 17) gives 7 and (19, 17)
    // with r2 = 9 gives 4.
    auto pixel = [](int x, int y) -> uint8_t {
        int dx = x - 16, dy = y - 17;
        if (y >= 4 && y <= 6 && x >= 13 && x <= 18) return 3;           // handle
        if (y == 7 || y == 27) return (x >= 9 && x <= 22) ? 8 : 1;      // top and bottom plates
        if (y > 7 && y < 27 && (x == 10 || x == 21)) return 9;          // frame
        if (y > 7 && y < 27 && x > 10 && x < 21) {
            int r2 = dx * dx + dy * dy;
            if (r2 < 6) return 7;                                       // flame core
            if (r2 < 16) return 4;
            if (r2 < 30) return 5;
            return 10;
        }
        return (x + y) % 7 == 0 ? 2 : 1;
    };
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The 32x32 icon is 4x4 tiles of 64 pixels at 4 bits each, so 32 bytes per tile. Pixel
            // (9, 3) is in tile 1 at in_tile 25, so at = 32 + 12 = 44, in the high nibble because
            // 25 is odd.
            size_t tile = static_cast<size_t>((y / 8) * 4 + x / 8);
            size_t in_tile = static_cast<size_t>((y % 8) * 8 + x % 8);
            size_t at = tile * 32 + in_tile / 2;
            uint8_t value = pixel(x, y);
            // The mask keeps the other pixel that shares the byte, so the two nibbles can be
            // written in either order.
            banner.icon_bitmap[at] = static_cast<uint8_t>(in_tile % 2 == 0 ? (banner.icon_bitmap[at] & 0xF0) | value
                                                                             : (banner.icon_bitmap[at] & 0x0F) | (value << 4));
        }
    }
    // Each title has three lines separated by \n; the Japanese slot gets the English text.
    banner.set_title_utf8(nds::Banner::JAPANESE, "Lanternox Demo\nDungeon Adventure\nLanternox");
    banner.set_title_utf8(nds::Banner::ENGLISH, "Lanternox Demo\nDungeon Adventure\nLanternox");
    banner.set_title_utf8(nds::Banner::FRENCH, "Lanternox Démo\nAventure en donjon\nLanternox");
    banner.set_title_utf8(nds::Banner::GERMAN, "Lanternox Demo\nDungeon-Abenteuer\nLanternox");
    banner.set_title_utf8(nds::Banner::ITALIAN, "Lanternox Demo\nAvventura nel dungeon\nLanternox");
    banner.set_title_utf8(nds::Banner::SPANISH, "Lanternox Demo\nAventura en mazmorras\nLanternox");
    return banner;
}

}  // namespace

void add_base_content(DemoContext& context) {
    nds::Rom& rom = context.rom;
    // DEMO_GAME_CODE is also the code the other contributors use to fetch their static data.
    rom.set_header_fields("LANTERNOXDMO", DEMO_GAME_CODE, "LX");
    rom.set_arm9(filler(context, ARM9_SIZE));
    rom.set_arm7(filler(context, ARM7_SIZE));
    uint32_t ram = OVERLAY_RAM_BASE;
    for (uint32_t id = 0; id < OVERLAY_COUNT; ++id) {
        nds::Overlay overlay;
        overlay.id = id;
        overlay.ram_address = ram;
        overlay.data = filler(context, overlay_size(id));
        // The RAM size is the overlay's own length, with nothing reserved beyond it.
        overlay.ram_size = static_cast<uint32_t>(overlay.data.size());
        ram += 0x100;
        rom.set_arm9_overlay(std::move(overlay));
    }
    for (const char* folder : TOP_FOLDERS) rom.create_folder(folder);
    rom.set_banner(demo_banner());
}

}  // namespace lanternox_demo
