#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lanternox_files/core/handler.h"
#include "lanternox_files/sprconf/sprconf.h"

namespace nds {
class Rom;
}

namespace lanternox_files {

// ROM path of the sprite configuration. The game does not know this file; the editor keeps it.
inline constexpr const char* SPRCONF_FILENAME = "MONSTER/sprconf.json";

// Reads and writes the sprite configuration (JSON, see sprconf_handler.cpp). Takes no options.
class SprconfHandler : public TypedHandler<Sprconf> {
public:
    const char* name() const override { return "SPRCONF"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;

    // The configuration of `rom`; an empty one when the ROM has none (the ROM is not changed: the
    // file is added by the first store). Throws FormatError when the stored file does not parse.
    std::shared_ptr<Sprconf> load(const nds::Rom& rom) const;

    // Puts serialised configuration bytes at SPRCONF_FILENAME, adding the file (and its folder)
    // when the ROM has none yet.
    void store(nds::Rom& rom, std::vector<uint8_t> bytes) const;

    // Records the animation names of one sprite (by its `id`), replacing what was known of it.
    void update(Sprconf& sprconf, const Pmd2Sprite& sprite) const;
};

namespace FileType {
extern const SprconfHandler SPRCONF;
}  // namespace FileType

}  // namespace lanternox_files
