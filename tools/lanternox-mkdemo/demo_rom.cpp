/*
 * Builds the demo ROM by running every content contributor on one shared context in a fixed order,
 * with a cache lookup keyed by the options around it. A cached image is returned as it is;
 * otherwise a fresh build is stored in the cache and then returned.
 */
#include "demo_rom.h"

#include "demo_rom_cache.h"

namespace lanternox_demo {

// Each call advances the one shared seed, so the numbers a contributor draws depend on how many
// draws the contributors before it made.
uint32_t DemoContext::next_random() {
    // xorshift32: tiny, deterministic and the same on every platform.
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}

namespace {

nds::Rom build_fresh_demo_rom(const DemoOptions& options) {
    nds::Rom rom;
    DemoContext context{rom, options};
    // Order matters: later contributors read or overwrite what earlier ones wrote, for example
    // add_symbol_content edits the overlays that the base content creates.
    add_base_content(context);
    add_string_content(context);
    add_sprite_content(context);
    add_dungeon_graphics_content(context);
    add_map_bg_content(context);
    add_patch_markers(context);
    add_script_content(context);
    add_list_content(context);
    add_monster_list_content(context);
    add_monster_content(context);
    add_dungeon_content(context);
    add_misc_graphics_content(context);
    add_portrait_content(context);
    add_effect_code_content(context);
    add_symbol_content(context);
    add_item_content(context);
    add_dungeon_restriction_content(context);
    add_moves_items_content(context);
    add_item_list_content(context);
    return rom;
}

}  // namespace

nds::Rom build_demo_rom(const DemoOptions& options) {
    if (auto cached = load_cached_demo_rom(options)) return std::move(*cached);
    nds::Rom rom = build_fresh_demo_rom(options);
    store_cached_demo_rom(options, rom);
    return rom;
}

void write_demo_rom(const std::filesystem::path& path, const DemoOptions& options) {
    build_demo_rom(options).save_to_file(path);
}

}  // namespace lanternox_demo
