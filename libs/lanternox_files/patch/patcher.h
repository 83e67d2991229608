#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lanternox_files/asm/arm_assembler.h"
#include "lanternox_files/patch/patch_handler.h"

namespace nds {
class Rom;
}

namespace lanternox_files {

class Pmd2Data;

using PatchParameterValue = std::variant<int64_t, std::string>;
using PatchParameters = std::map<std::string, PatchParameterValue>;

// The patch engine of one ROM: the built-in patches of the static data and the packages added to
// it. It works on the container itself, so models opened from it before are not updated by a
// patch. Warnings go to the PatchWarningSink of the calling thread.
class Patcher {
public:
    Patcher(nds::Rom& rom, std::shared_ptr<const Pmd2Data> static_data, ArmToolchain tools = {});
    ~Patcher();

    // Every patch: the built-ins in the order of the static data, then the packages in the order
    // they were first added. Each name appears once.
    std::vector<std::shared_ptr<const PatchHandler>> list() const;
    // The patch of that name; UnknownPatchError when there is none.
    std::shared_ptr<const PatchHandler> get(std::string_view name) const;

    // Whether the patch is applied: every marker it has for this edition holds its applied value.
    // PatchNotImplementedError for a patch without markers for this edition, UnknownPatchError
    // for a name no patch has, FormatError when a binary is too short to hold a marker.
    bool is_applied(std::string_view name) const;

    // Assembles every hunk the patch has for this edition and writes them into the binaries.
    // INTEGER and numeric SELECT values reach the sources as symbols; STRING values as macros of
    // the generated "parameters.inc" (`.include "parameters.inc"`, then the parameter's name
    // emits its text with a final 0 byte). Parameters the static data declares for the patch
    // take their defaults when not given. All or nothing: any failure (PatchNotConfiguredError,
    // AsmError, a hunk too large or past its binary, a compressed binary) leaves every byte of
    // the ROM as it was. PatchNotImplementedError when the patch has no hunks for this edition.
    void apply(std::string_view name, const std::optional<PatchParameters>& parameters = std::nullopt);

    // Reads a package file and adds its patch (a deprecated one warns). Adding a file again, or
    // another package of the same patch name, replaces that entry; a built-in's name is refused.
    // PatchPackageError for a package that cannot be used.
    std::shared_ptr<const PatchHandler> add_pkg(const std::filesystem::path& path);

private:
    std::shared_ptr<const AsmPatchHandler> find(std::string_view name) const;

    nds::Rom& rom;
    std::shared_ptr<const Pmd2Data> static_data;
    ArmToolchain tools;
    std::vector<std::shared_ptr<const AsmPatchHandler>> builtins;
    std::vector<std::shared_ptr<const AsmPatchHandler>> packages;
};

}  // namespace lanternox_files
