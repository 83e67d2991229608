// The words the static data checks to tell whether a built-in patch is applied. The plain demo
// holds the original instructions there, the expanded variant the patched ones, so the editor
// sees the list-expansion and ATUPX patches applied exactly on the expanded variant. One patch of
// the code area is applied in every variant, so the patch list always shows an applied patch.
#include <charconv>
#include <string>
#include <vector>

#include "base/byte_writer.h"
#include "demo_rom.h"
#include "lanternox_files/static_data/orvik_config.h"

namespace lanternox_demo {

namespace {

constexpr const char* DEMO_APPLIED_PATCH = "DemoFastText";

void write_word(nds::Rom& rom, const std::string& section, uint32_t offset, uint32_t value) {
    std::vector<uint8_t> bytes;
    uint32_t overlay = 0;
    bool is_overlay = section.starts_with("overlay");
    if (is_overlay) {
        std::from_chars(section.data() + 7, section.data() + section.size(), overlay);
        bytes = rom.overlay(overlay).data;
    } else {
        bytes = rom.arm9();
    }
    lxbase::put_u32(bytes, offset, value);
    if (is_overlay) {
        rom.set_overlay(overlay, std::move(bytes));
    } else {
        rom.set_arm9(std::move(bytes));
    }
}

}  // namespace

void add_patch_markers(DemoContext& context) {
    auto data = lanternox_files::get_orvik_config_for_game_code(DEMO_GAME_CODE);
    for (const auto& patch : data->asm_patches_constants.patches) {
        for (const auto& marker : patch.markers) {
            const bool applied = context.options.expanded || patch.name == DEMO_APPLIED_PATCH;
            write_word(context.rom, marker.binary, marker.offset, applied ? marker.applied : marker.original);
        }
    }
}

}  // namespace lanternox_demo
