#include "lanternox_files/patch/patcher.h"

#include <charconv>

#include "base/byte_reader.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/patch/patch_not_implemented_error.h"
#include "lanternox_files/patch/unknown_patch_error.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "nds/rom.h"

namespace lanternox_files {

namespace {

// The bytes of a binary by its section name ("arm9", "overlay29").
const std::vector<uint8_t>& binary_bytes(const nds::Rom& rom, std::string_view section) {
    if (section == "arm9") return rom.arm9();
    constexpr std::string_view OVERLAY = "overlay";
    if (section.starts_with(OVERLAY)) {
        std::string_view digits = section.substr(OVERLAY.size());
        uint32_t id = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
        if (error == std::errc() && end == digits.data() + digits.size() && !digits.empty())
            return rom.overlay(id).data;
    }
    throw Error("No game binary is called '" + std::string(section) + "'.");
}

}  // namespace

Patcher::Patcher(nds::Rom& target, std::shared_ptr<const Pmd2Data> data) : rom(target), static_data(std::move(data)) {
    if (!static_data) throw Error("The patcher needs the ROM's static data.");
}

std::vector<std::string> Patcher::list() const {
    std::vector<std::string> names;
    for (const Pmd2Patch& patch : static_data->asm_patches_constants.patches) names.push_back(patch.name);
    return names;
}

bool Patcher::is_applied(std::string_view name) const {
    const Pmd2Patch* patch = static_data->asm_patches_constants.patches.find(name);
    if (!patch) throw UnknownPatchError(f("There is no patch named '{name}'.", fmt::arg("name", std::string(name))));
    if (patch->markers.empty()) {
        throw PatchNotImplementedError(f("The patch '{name}' is not implemented for this ROM ({edition}).",
                                         fmt::arg("name", patch->name),
                                         fmt::arg("edition", static_data->game_edition)));
    }
    for (const Pmd2PatchMarker& marker : patch->markers) {
        const Pmd2BinaryBlock& block = static_data->bin_sections.get(marker.binary).blocks.get(marker.block);
        lxbase::ByteReader reader(binary_bytes(rom, marker.binary), marker.binary);
        if (reader.u32_at(block.offset, block.name.c_str()) != marker.applied) return false;
    }
    return true;
}

}  // namespace lanternox_files
