// RomProject's patches and the game's binaries (the ARM9 and ARM7 programs and the overlays).
#include "lanternox/core/project/rom_project.h"

#include <charconv>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "lanternox/core/locale/string_block_names.h"
#include "lanternox/core/logging/profiling.h"
#include "lanternox_files/common_at/common_at_handler.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/patch/patch_not_implemented_error.h"
#include "lanternox_files/patch/patcher.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "nds/rom.h"

namespace lanternox {

// --- Patches ------------------------------------------------------------------------------------

lanternox_files::Patcher& RomProject::create_patcher() {
    // Builds the patcher once, on first use, from the ROM container and static data; the lock
    // keeps two threads from building it twice, and later calls return the same instance.
    std::lock_guard guard(cache_mutex);
    if (!patcher) patcher = std::make_unique<lanternox_files::Patcher>(container(), load_rom_data());
    return *patcher;
}

bool RomProject::is_patch_applied(std::string_view name) {
    try {
        // A patch the patcher has no implementation for counts as not applied; any other failure
        // propagates to the caller.
        return create_patcher().is_applied(name);
    } catch (const lanternox_files::PatchNotImplementedError&) {
        return false;
    }
}

void RomProject::init_patch_properties() {
    // Whether ATUPX common files may be handled follows the patch: allowed only when it is applied
    // and disallowed otherwise, so calling this again after the ROM changes sets it either way.
    if (is_patch_applied("ProvideATUPXSupport")) {
        lanternox_files::FileType::COMMON_AT.allow(lanternox_files::CommonAtType::ATUPX);
    } else {
        lanternox_files::FileType::COMMON_AT.disallow(lanternox_files::CommonAtType::ATUPX);
    }
    const bool expanded = is_patch_applied("ExpandPokeList");
    // The one expanded flag switches the pokemon string blocks and the monster file's entity count
    // and maximum together, so they stay consistent with each other.
    set_pokemon_string_blocks(expanded);
    auto& properties = lanternox_files::FileType::MD.properties();
    properties.num_entities = expanded ? 2048 : 600;
    properties.max_possible = expanded ? 2048 : 554;
}

// --- Binaries -----------------------------------------------------------------------------------

const lanternox_files::Pmd2Binary& RomProject::binary_section(std::string_view section_name) {
    return load_rom_data()->bin_sections.get(section_name);
}

namespace {

// "arm9" and "arm7" are the programs; "overlayN" the ARM9 overlay N.
std::optional<uint32_t> rom_project_overlay_id(std::string_view section_name) {
    // Accepts only "overlay" followed by nothing but decimal digits: "overlay13" gives 13, while
    // "overlay", "overlay1a" and "overlayx" give nothing, and a number too large for uint32_t
    // fails in from_chars and gives nothing too.
    constexpr std::string_view PREFIX = "overlay";
    if (!section_name.starts_with(PREFIX)) return std::nullopt;
    std::string_view digits = section_name.substr(PREFIX.size());
    uint32_t id = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    return id;
}

}  // namespace

std::vector<uint8_t> RomProject::get_binary(BinaryName binary) {
    return get_binary(binary.xml_name());
}

std::vector<uint8_t> RomProject::get_binary(std::string_view section_name) {
    return get_binary(binary_section(section_name));
}

std::vector<uint8_t> RomProject::get_binary(const lanternox_files::Pmd2Binary& section) {
    std::vector<uint8_t> copy;
    // The bytes are copied while read_binary holds the cache lock, so the returned vector is
    // usable after the lock is released.
    read_binary(section, [&](std::span<const uint8_t> bytes) { copy.assign(bytes.begin(), bytes.end()); });
    return copy;
}

void RomProject::read_binary(const lanternox_files::Pmd2Binary& section,
                             const std::function<void(std::span<const uint8_t>)>& read) {
    std::lock_guard guard(cache_mutex);
    // Programs are matched by their exact names first; any other name must parse as an overlay id,
    // and everything else is rejected with an error.
    if (section.name == "arm9") return read(container().arm9());
    if (section.name == "arm7") return read(container().arm7());
    if (auto id = rom_project_overlay_id(section.name)) return read(container().overlay(*id).data);
    throw lanternox_files::Error("The binary " + section.name + " is not stored in the ROM as a program or overlay.");
}

void RomProject::modify_binary(BinaryName binary, const BinaryChange& change) {
    modify_binary(binary.xml_name(), change);
}

void RomProject::modify_binary(std::string_view section_name, const BinaryChange& change) {
    modify_binary(binary_section(section_name), change);
}

void RomProject::modify_binary(const lanternox_files::Pmd2Binary& section, const BinaryChange& change) {
    auto span = record_span("modify-binary", section.name);
    // Reading first also checks the section: a name that is neither a program nor an overlay
    // throws here, so the overlay id dereferenced below is always present.
    std::vector<uint8_t> buffer = get_binary(section);
    // The change runs on a copy with no lock held; if it throws, the container is left as it was.
    change(buffer);
    try {
        std::lock_guard guard(cache_mutex);
        if (section.name == "arm9") {
            container().set_arm9(std::move(buffer));
        } else if (section.name == "arm7") {
            container().set_arm7(std::move(buffer));
        } else {
            container().set_overlay(*rom_project_overlay_id(section.name), std::move(buffer));
        }
    } catch (const nds::CompressedBinaryError& error) {
        // Nothing was changed: the user is told which binary cannot be edited and why.
        std::throw_with_nested(lanternox_files::UserValueError(error.what()));
    }
    // Only reached when the store succeeded; after a compressed-binary error the project stays
    // unmarked.
    force_mark_as_modified();
}

}  // namespace lanternox
