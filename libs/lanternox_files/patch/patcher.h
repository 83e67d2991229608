#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nds {
class Rom;
}

namespace lanternox_files {

class Pmd2Data;

// The patch engine of one ROM. It works on the container itself, so models opened from it
// before are not updated by a patch.
class Patcher {
public:
    Patcher(nds::Rom& rom, std::shared_ptr<const Pmd2Data> static_data);

    // The names of the built-in patches, in the order of the static data.
    std::vector<std::string> list() const;

    // Whether the patch is applied: every marker the static data gives for it holds its applied
    // value. Throws PatchNotImplementedError for a patch without markers for this edition,
    // UnknownPatchError for a name no patch has, and FormatError when a binary is too short to
    // hold a marker.
    bool is_applied(std::string_view name) const;

private:
    nds::Rom& rom;
    std::shared_ptr<const Pmd2Data> static_data;
};

}  // namespace lanternox_files
