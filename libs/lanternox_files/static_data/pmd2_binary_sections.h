#pragma once

#include <string_view>

#include "lanternox_files/static_data/named_list.h"
#include "lanternox_files/static_data/pmd2_binary.h"

namespace lanternox_files {

// The game binaries of an edition, by section name. The binaries the editors change have their
// own accessors; any section is reachable through get().
class Pmd2BinarySections {
public:
    // The sections every edition defines (the static data refuses an edition without them).
    static constexpr std::string_view REQUIRED[] = {"arm9",      "overlay0",  "overlay9", "overlay10",
                                                    "overlay11", "overlay13", "overlay29"};

    // Throws lanternox_files::Error naming an unknown section.
    const Pmd2Binary& get(std::string_view name) const;
    const Pmd2Binary* find(std::string_view name) const { return sections.find(name); }
    bool contains(std::string_view name) const { return sections.contains(name); }

    const Pmd2Binary& arm9() const { return get("arm9"); }
    const Pmd2Binary& overlay0() const { return get("overlay0"); }
    const Pmd2Binary& overlay9() const { return get("overlay9"); }
    const Pmd2Binary& overlay10() const { return get("overlay10"); }
    const Pmd2Binary& overlay11() const { return get("overlay11"); }
    const Pmd2Binary& overlay13() const { return get("overlay13"); }
    const Pmd2Binary& overlay29() const { return get("overlay29"); }

    void add(Pmd2Binary binary) { sections.add(std::move(binary)); }
    size_t size() const { return sections.size(); }
    auto begin() const { return sections.begin(); }
    auto end() const { return sections.end(); }

private:
    NamedList<Pmd2Binary> sections;
};

}  // namespace lanternox_files
