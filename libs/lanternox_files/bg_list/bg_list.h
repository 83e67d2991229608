#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lanternox_files/core/model.h"

namespace lanternox_files {

// The map background folder and the extensions of its files; a file of a list entry lies at
// DIR + "/" + the name in lower case + the extension.
inline constexpr const char* DIR = "MAP_BG";
inline constexpr const char* BG_LIST_PATH = "MAP_BG/bg_list.dat";
inline constexpr const char* BMA_EXT = ".bma";
inline constexpr const char* BPC_EXT = ".bpc";
inline constexpr const char* BPL_EXT = ".bpl";
inline constexpr const char* BPA_EXT = ".bpa";
inline constexpr size_t BG_LIST_BPA_SLOTS = 8;

// One map background: the names of its layout, tiles and palettes files and of the animated
// tiles of its eight slots (slots 1 to 4 belong to BPC layer 0, 5 to 8 to layer 1).
struct BgListEntry {
    std::string bma_name;
    std::string bpc_name;
    std::string bpl_name;
    std::array<std::optional<std::string>, BG_LIST_BPA_SLOTS> bpa_names{};
    friend bool operator==(const BgListEntry&, const BgListEntry&) = default;
};

// The list of map backgrounds (MAP_BG/bg_list.dat). An entry's index is the map background
// index that scripts and open requests use. Names are 1 to 255 printable ASCII characters
// without slashes or backslashes (they become ROM paths); lengths past 8 are allowed.
class BgList : public Model {
public:
    std::vector<BgListEntry> level;

    static bool is_valid_name(std::string_view name);

    // These throw UserValueError for an invalid name and Error for an index or slot past the
    // end, changing nothing.
    void add_level(const BgListEntry& entry);
    void set_level(size_t index, const BgListEntry& entry);
    void set_level_bpa(size_t index, size_t slot, const std::optional<std::string>& name);

    // How many entries name that file; names compare without letter case, as the files they
    // stand for do.
    size_t find_bma(std::string_view name) const;
    size_t find_bpc(std::string_view name) const;
    size_t find_bpl(std::string_view name) const;
    size_t find_bpa(std::string_view name) const;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<BgList>(*this); }
    friend bool operator==(const BgList& a, const BgList& b) {
        return a.level == b.level;
    }
};

}  // namespace lanternox_files
