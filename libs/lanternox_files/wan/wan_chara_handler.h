#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

#include "lanternox_files/core/handler.h"
#include "lanternox_files/wan/wan_file.h"

namespace lanternox_files {

struct Pmd2Sprite;

// The three stored parts of a whole character sprite.
enum class WanPart { DUNGEON, GROUND, ATTACK };

// Which part keeps animation group `index` of a whole sprite:
//   1 to 8 (the attacks)                      attack sprite
//   0 and 9 to 12 (the other dungeon actions)  dungeon sprite
//   13 and above (the scene actions)           ground sprite
// Every part keeps its groups at their whole-sprite index; the other indices stay empty.
WanPart part_of_animation_group(size_t index);

struct WanParts {
    std::shared_ptr<WanFile> dungeon, ground, attack;
};

// Monster sprites as whole character sprites (WanFile): reading and writing the WAN bytes of one
// part (a WAN of type character; the shadow size is not stored and reads as 0), splitting and
// merging, and the sprite sheets (see wan_sheets.h).
class WanCharaHandler : public TypedHandler<WanFile> {
public:
    const char* name() const override { return "WAN.CHARA"; }
    // Throws FormatError for bytes that are no WAN sprite or an object sprite.
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;

    // Each part holds the groups part_of_animation_group gives it (trailing empty groups left off)
    // and only the frames, pieces, images and palettes those groups use. Throws Error for a
    // sprite whose animations refer to something it lacks.
    WanParts split_wan(const WanFile& wan) const;
    // The whole sprite: group i comes from the part that keeps index i, or, when that part has no
    // animations there, from the first of dungeon, ground and attack that has. Equal images and
    // palettes are stored once. Parts of different colour depths give an 8-bit sprite. The shadow
    // size is the dungeon part's. Throws Error for inconsistent parts.
    std::shared_ptr<WanFile> merge_wan(const WanFile& dungeon, const WanFile& ground, const WanFile& attack) const;

    // Sprite sheets: see wan_sheets.h for the layout. `names` names the animation indices.
    void export_sheets(const std::filesystem::path& folder, const WanFile& sprite, const Pmd2Sprite& names) const;
    void export_sheets_as_zip(const std::filesystem::path& file, const WanFile& sprite, const Pmd2Sprite& names) const;
    // Sheets are outside input: a bad sheet, AnimData.xml or archive throws FormatError naming
    // the file.
    std::shared_ptr<WanFile> import_sheets(const std::filesystem::path& folder) const;
    std::shared_ptr<WanFile> import_sheets_from_zip(const std::filesystem::path& file) const;
};

namespace FileType {
extern const WanCharaHandler WAN_CHARA;
}

}  // namespace lanternox_files
