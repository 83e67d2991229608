#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

inline constexpr const char* WTU_FILE_EXT = "wtu";

// One rectangle on a texture, in canvas pixels.
struct WtuEntry {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    friend bool operator==(const WtuEntry&, const WtuEntry&) = default;
};

// The rectangles the game cuts from the same-stem texture, and the texture's mode.
class Wtu : public Model {
public:
    std::vector<WtuEntry> entries;
    uint32_t image_mode = 0;

    std::string to_string() const override { return "Wtu(" + std::to_string(entries.size()) + " entries)"; }
    std::unique_ptr<Model> clone() const override { return std::make_unique<Wtu>(*this); }
    friend bool operator==(const Wtu& a, const Wtu& b) {
        return a.entries == b.entries && a.image_mode == b.image_mode;
    }
};

// Rectangle tables (*.wtu), as ROM files and as members of DUNGEON/dungeon.bin.
class WtuHandler : public TypedHandler<Wtu> {
public:
    const char* name() const override { return "WTU"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const WtuHandler WTU;
}

}  // namespace lanternox_files
