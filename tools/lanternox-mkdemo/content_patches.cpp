// The words the static data checks to tell whether a built-in patch is applied. The plain demo
// holds the original instructions there, the expanded variant the patched ones, so the editor
// sees the list-expansion and ATUPX patches applied exactly on the expanded variant. One patch of
// the code area is applied in every variant, so the patch list always shows an applied patch.
#include <charconv>
#include <string>
#include <vector>

#include "base/byte_writer.h"
#include "demo_rom.h"
#include "lanternox_files/data_cd/data_cd.h"
#include "lanternox_files/monster/val_list.h"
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

void put_file(nds::Rom& rom, const std::string& path, std::vector<uint8_t> bytes) {
    if (rom.file_exists(path)) {
        rom.set_file(path, std::move(bytes));
    } else {
        rom.create_file(path, std::move(bytes));
    }
}

void put_word(std::vector<uint8_t>& code, uint32_t word) {
    for (int i = 0; i < 4; ++i) code.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

// A table of `entries` entries over `effects` effects. Effect e loads e into r0 and ends in the
// branch every effect of its kind ends in; entry k uses effect k % (effects - 1), so the last
// effect is used by no entry and can be removed.
lanternox_files::DataCD effect_table(size_t entries, size_t effects, uint32_t final_branch) {
    std::vector<uint16_t> items;
    for (size_t k = 0; k < entries; ++k) items.push_back(static_cast<uint16_t>(k % (effects - 1)));
    std::vector<std::vector<uint8_t>> codes;
    for (size_t e = 0; e < effects; ++e) {
        std::vector<uint8_t> code;
        put_word(code, 0xe3a00000 | static_cast<uint32_t>(e));  // mov r0, #e
        put_word(code, final_branch);
        codes.push_back(std::move(code));
    }
    return lanternox_files::DataCD(std::move(items), std::move(codes));
}

}  // namespace

void add_effect_code_content(DemoContext& context) {
    using lanternox_files::FileType::DATA_CD;
    context.rom.create_folder("BALANCE");
    if (context.options.no_effect_tables) return;
    put_file(context.rom, "BALANCE/waza_cd.bin", DATA_CD.serialize(effect_table(550, 12, 0xea000964)));
    put_file(context.rom, "BALANCE/item_cd.bin", DATA_CD.serialize(effect_table(1400, 10, 0xea000964)));
    put_file(context.rom, "BALANCE/process.bin", DATA_CD.serialize(effect_table(60, 8, 0xea00021c)));
    if (context.options.no_metronome_pool) return;
    // The metronome pool: every fifth move, as 4-byte move numbers.
    std::vector<uint32_t> pool;
    for (uint32_t move = 1; move < 550; move += 5) pool.push_back(move);
    lanternox_files::ValList metronome;
    metronome.set_list(std::move(pool), 4);
    put_file(context.rom, "BALANCE/metrono.bin", lanternox_files::FileType::VAL_LIST.serialize(metronome));
}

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
