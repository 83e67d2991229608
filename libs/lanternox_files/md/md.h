#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lanternox_files/core/model.h"
#include "lanternox_files/md/md_entry.h"

namespace lanternox_files {

inline constexpr const char* MONSTER_MD_PATH = "BALANCE/monster.md";

// The monster data file: entries in md order. How an md index maps to a monster and its gender
// form depends on FileType::MD.properties() at the time of the question, not at load time.
class Md : public Model {
public:
    std::vector<MdEntry> entries;

    size_t size() const { return entries.size(); }
    // Throws Error for an index outside the file.
    const MdEntry& at(size_t md_index) const;
    MdEntry& at(size_t md_index);
    const MdEntry& operator[](size_t md_index) const { return at(md_index); }
    MdEntry& operator[](size_t md_index) { return at(md_index); }
    // Appends a copy numbered with the next md index and returns it.
    MdEntry& append(MdEntry entry);

    // The md index of the second gender form of `md_index` (md_index + num_entities) when that is
    // a first form and its partner exists in the file.
    std::optional<size_t> second_form_index(size_t md_index) const;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override;

    friend bool operator==(const Md& a, const Md& b) { return a.entries == b.entries; }
};

}  // namespace lanternox_files
