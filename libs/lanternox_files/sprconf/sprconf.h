#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lanternox_files/core/model.h"
#include "lanternox_files/static_data/pmd2_sprite.h"

namespace lanternox_files {

// The sprite configuration the editor keeps inside the ROM: the animation names of every monster
// sprite whose sheets were imported, by sprite id, in the same records the static data keeps in
// `animation_names`, so that later exports of those sprites name their animations again.
class Sprconf : public Model {
public:
    std::map<uint16_t, Pmd2Sprite> sprites;
    // Top-level entries of the file that this version does not know (key, value as JSON text), in
    // file order. They are written back after the known ones, so that a configuration a later
    // version wrote keeps what only that version reads.
    std::vector<std::pair<std::string, std::string>> other_keys;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<Sprconf>(*this); }
};

}  // namespace lanternox_files
