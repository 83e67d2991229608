#pragma once

#include <string>
#include <vector>

#include "lanternox_files/static_data/named_list.h"
#include "lanternox_files/static_data/pmd2_patch_hunk.h"
#include "lanternox_files/static_data/pmd2_patch_marker.h"
#include "lanternox_files/static_data/pmd2_patch_parameter.h"

namespace lanternox_files {

// The static settings of one built-in patch for an edition. A patch without markers is known to
// the editor but cannot be judged on this edition.
struct Pmd2Patch {
    std::string name;
    std::string description;
    NamedList<Pmd2PatchParameter> parameters;  // in display order
    std::vector<Pmd2PatchMarker> markers;
    std::string author;
    std::string category = "other";        // a key of PatchCategory ("utility" ...)
    std::vector<std::string> depends_on;  // names of patches applied before it, in order
    std::vector<Pmd2PatchHunk> hunks;     // what applying writes on this edition
};

// The built-in patches by name.
struct Pmd2AsmPatchesConstants {
    NamedList<Pmd2Patch> patches;
};

}  // namespace lanternox_files
