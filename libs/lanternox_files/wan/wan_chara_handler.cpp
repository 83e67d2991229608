/*
 * Reads and writes character sprites, splits one into dungeon, ground and attack parts, and merges
 * three such parts back into one. Animation groups are assigned to parts by their index. Splitting
 * and merging both go through Copier, which follows each animation step down through frames,
 * pieces, images and palettes and copies only what is used, renumbering indices in the target.
 * Merging shares one set of content keys across all three sources, so equal elements are stored
 * once. Group positions are kept: a part holds empty groups where other parts' groups sit.
 */
#include "lanternox_files/wan/wan_chara_handler.h"

#include <algorithm>
#include <array>
#include <optional>
#include <map>
#include <string>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/wan/wan_handler.h"

namespace lanternox_files {

namespace FileType {
const WanCharaHandler WAN_CHARA;
}

namespace {

[[noreturn]] void broken(const std::string& what) {
    throw Error("Character sprite: " + what);
}

constexpr size_t NO_INDEX = SIZE_MAX;

// Accepts indices up to 65535, so a target list can reach 65536 entries before copying fails.
uint16_t checked_count(size_t index, const char* what) {
    if (index > 0xffff) broken(std::string("too many ") + what);
    return static_cast<uint16_t>(index);
}

// What a target sprite holds, by content, so that copies from several sources store equal
// images, palettes, pieces and frames once.
struct StoredKeys {
    std::map<std::string, uint16_t> frames, metas, images, palettes;
};

// Raw bytes of the piece indices. The key maps are kept per kind, so keys of different kinds never
// meet.
std::string key_of(const WanFrame& value) {
    return std::string(reinterpret_cast<const char*>(value.meta_frames.data()), value.meta_frames.size() * 2);
}

// Built from already renumbered image and palette indices, so pieces from different sources that
// point at equal stored images still match.
std::string key_of(const WanMetaFrame& value) {
    const uint16_t fields[] = {value.image_index, value.palette_index, static_cast<uint16_t>(value.x_offset),
                               static_cast<uint16_t>(value.y_offset),
                               static_cast<uint16_t>((value.h_flip ? 1 : 0) | (value.v_flip ? 2 : 0))};
    return std::string(reinterpret_cast<const char*>(fields), sizeof fields);
}

std::string key_of(const WanImage& value) {
    // The size prefix keeps images with equal pixels but different shapes, such as 2 x 8 and 4 x
    // 4, apart.
    std::string key = std::to_string(value.width) + "x" + std::to_string(value.height) + ":";
    key.append(reinterpret_cast<const char*>(value.pixels.data()), value.pixels.size());
    return key;
}

std::string key_of(const std::vector<lximage::Rgba>& value) {
    std::string key;
    // Alpha is part of the key, so palettes differing only in alpha stay distinct.
    for (const auto& c : value) key += {char(c.r), char(c.g), char(c.b), char(c.a)};
    return key;
}

// Copies the parts of `source` that copied animation steps use into `target`, giving each used
// frame, piece, image and palette a new index there. With `keys`, equal ones the target already
// holds are reused.
class Copier {
public:
    // Each map has one slot per source element, NO_INDEX until that element is copied. An element
    // used by several steps or pieces is therefore copied once per Copier.
    Copier(const Wan& from, Wan& to, StoredKeys* stored)
        : source(from),
          target(to),
          keys(stored),
          frame_map(from.frames.size(), NO_INDEX),
          meta_map(from.meta_frames.size(), NO_INDEX),
          image_map(from.images.size(), NO_INDEX),
          palette_map(from.palettes.size(), NO_INDEX) {}

    // Only frame_id is renumbered; the durations and offsets of the steps are kept.
    WanAnimationGroup copy_group(const WanAnimationGroup& group) {
        WanAnimationGroup out = group;
        for (auto& animation : out.animations) {
            for (auto& step : animation.frames) step.frame_id = frame(step.frame_id);
        }
        return out;
    }

private:
    uint16_t frame(size_t index) {
        if (index >= source.frames.size()) broken("a step shows frame " + std::to_string(index) + ", which is missing");
        if (frame_map[index] != NO_INDEX) return static_cast<uint16_t>(frame_map[index]);
        WanFrame out;
        // Pieces are copied first so the new frame lists target indices, and its key compares
        // frames by what the target holds.
        for (uint16_t piece : source.frames[index].meta_frames) out.meta_frames.push_back(meta_frame(piece));
        return remember(frame_map[index], target.frames, std::move(out), keys ? &keys->frames : nullptr, "frames");
    }

    uint16_t meta_frame(size_t index) {
        if (index >= source.meta_frames.size()) broken("a frame uses the missing piece " + std::to_string(index));
        if (meta_map[index] != NO_INDEX) return static_cast<uint16_t>(meta_map[index]);
        WanMetaFrame out = source.meta_frames[index];
        out.image_index = image(out.image_index);
        out.palette_index = palette(out.palette_index);
        return remember(meta_map[index], target.meta_frames, out, keys ? &keys->metas : nullptr, "pieces");
    }

    uint16_t image(size_t index) {
        if (index >= source.images.size()) broken("a piece uses the missing image " + std::to_string(index));
        if (image_map[index] != NO_INDEX) return static_cast<uint16_t>(image_map[index]);
        return remember(image_map[index], target.images, WanImage(source.images[index]),
                        keys ? &keys->images : nullptr, "images");
    }

    uint16_t palette(size_t index) {
        if (index >= source.palettes.size()) broken("a piece uses the missing palette " + std::to_string(index));
        if (palette_map[index] != NO_INDEX) return static_cast<uint16_t>(palette_map[index]);
        std::vector<lximage::Rgba> colours = source.palettes[index];
        // A 256-colour palette cannot go into a 4-bit target. merge_wan avoids this by making the
        // target 8-bit whenever any used part is.
        if (colours.size() > target.colors_per_palette()) broken("a palette has more colours than its sprite allows");
        // A 4-bit part inside an 8-bit sprite: its indices stay below 16.
        colours.resize(target.colors_per_palette(), lximage::Rgba{0, 0, 0, 255});
        return remember(palette_map[index], target.palettes, std::move(colours), keys ? &keys->palettes : nullptr,
                        "palettes");
    }

    // When keys are shared, the value's key is looked up first and a stored index is reused.
    // Otherwise the value is appended at the end of the list. Either way, the source slot records
    // the target index.
    template <typename T>
    static uint16_t remember(size_t& slot, std::vector<T>& list, T value, std::map<std::string, uint16_t>* stored,
                             const char* what) {
        std::string key;
        if (stored) {
            key = key_of(value);
            if (auto found = stored->find(key); found != stored->end()) {
                slot = found->second;
                return found->second;
            }
        }
        // The count is checked before anything is stored, so a failure leaves neither key nor
        // value behind.
        const uint16_t index = checked_count(list.size(), what);
        if (stored) stored->emplace(std::move(key), index);
        list.push_back(std::move(value));
        slot = index;
        return index;
    }

    const Wan& source;
    Wan& target;
    StoredKeys* keys;
    std::vector<size_t> frame_map, meta_map, image_map, palette_map;
};

// A group counts only when it exists and holds at least one animation.
bool has_animations(const Wan& wan, size_t index) {
    return index < wan.anim_groups.size() && !wan.anim_groups[index].animations.empty();
}

}  // namespace

// Group 0 and groups 9 to 12 belong to the dungeon part, groups 1 to 8 to attack, and groups 13
// onward to ground.
WanPart part_of_animation_group(size_t index) {
    if (index >= 1 && index <= 8) return WanPart::ATTACK;
    if (index <= 12) return WanPart::DUNGEON;
    return WanPart::GROUND;
}

std::shared_ptr<Model> WanCharaHandler::deserialize_model(std::span<const uint8_t> data,
                                                          const HandlerOptions& options) const {
    // The WAN handler parses the bytes; only the sprite type is checked here.
    auto wan = FileType::WAN.deserialize(data, options);
    if (wan->sprite_type != WanSpriteType::CHARACTER) {
        throw FormatError("WAN", "the sprite is an object sprite, not a character sprite");
    }
    auto file = std::make_shared<WanFile>();
    // Assigns through the Wan base so the parsed sprite fills a WanFile. Members beyond Wan, such
    // as sdwSize, keep their defaults.
    static_cast<Wan&>(*file) = std::move(*wan);
    return file;
}

std::vector<uint8_t> WanCharaHandler::serialize_model(const Model& model, const HandlerOptions& options) const {
    // A model that is not a Wan makes the reference dynamic_cast throw std::bad_cast.
    return FileType::WAN.serialize(dynamic_cast<const Wan&>(model), options);
}

WanParts WanCharaHandler::split_wan(const WanFile& wan) const {
    auto part = [&wan](WanPart which) {
        auto out = std::make_shared<WanFile>();
        out->sprite_type = WanSpriteType::CHARACTER;
        out->bpp = wan.bpp;
        out->sdwSize = wan.sdwSize;
        size_t count = 0;
        for (size_t i = 0; i < wan.anim_groups.size(); ++i) {
            // count ends one past the last group of this part that has animations. Example: the
            // attack part of a 16-group sprite gets 9 groups, with group 0 left empty.
            if (part_of_animation_group(i) == which && has_animations(wan, i)) count = i + 1;
        }
        out->anim_groups.resize(count);
        // No shared keys are used, so within one part each used source element is copied once, but
        // equal content is not merged.
        Copier copier(wan, *out, nullptr);
        for (size_t i = 0; i < count; ++i) {
            // Groups of other parts below count stay default-constructed and empty, which keeps
            // every group at its original index.
            if (part_of_animation_group(i) == which) out->anim_groups[i] = copier.copy_group(wan.anim_groups[i]);
        }
        return out;
    };
    return {part(WanPart::DUNGEON), part(WanPart::GROUND), part(WanPart::ATTACK)};
}

std::shared_ptr<WanFile> WanCharaHandler::merge_wan(const WanFile& dungeon, const WanFile& ground,
                                                    const WanFile& attack) const {
    const std::array<std::pair<WanPart, const WanFile*>, 3> parts = {
        {{WanPart::DUNGEON, &dungeon}, {WanPart::GROUND, &ground}, {WanPart::ATTACK, &attack}}};
    size_t count = 0;
    // The merged sprite has as many groups as the longest part.
    for (const auto& [which, part] : parts) count = std::max(count, part->anim_groups.size());

    std::vector<const WanFile*> source_of(count, nullptr);
    for (size_t i = 0; i < count; ++i) {
        for (const auto& [which, part] : parts) {
            // A group is first taken from the part it belongs to by index.
            if (which == part_of_animation_group(i) && has_animations(*part, i)) source_of[i] = part;
        }
        // Failing that, it comes from the first of dungeon, ground and attack that has it, so a
        // group stored in the wrong part is still kept. A group that no part has stays empty.
        for (const auto& [which, part] : parts) {
            if (source_of[i] == nullptr && has_animations(*part, i)) source_of[i] = part;
        }
    }

    auto out = std::make_shared<WanFile>();
    out->sprite_type = WanSpriteType::CHARACTER;
    // sdwSize comes from the dungeon part alone.
    out->sdwSize = dungeon.sdwSize;
    std::optional<uint8_t> depth;
    for (const WanFile* source : source_of) {
        if (source == nullptr) continue;
        if (source->bpp != 4 && source->bpp != 8) broken("a part has neither 4 nor 8 bits per pixel");
        // Yields 8 once any used part is 8-bit, else 4: a mismatch turns the running value into 8,
        // and 8 then stays.
        depth = depth && *depth != source->bpp ? uint8_t{8} : source->bpp;
    }
    // When no part supplies a group, the dungeon part's depth is kept.
    out->bpp = depth.value_or(dungeon.bpp);
    out->anim_groups.resize(count);
    StoredKeys keys;
    // There is one Copier per source, so a source element used by several groups is copied once.
    // The shared keys merge equal content across sources.
    std::map<const WanFile*, Copier> copiers;
    for (size_t i = 0; i < count; ++i) {
        const WanFile* source = source_of[i];
        if (source == nullptr) continue;
        auto copier = copiers.try_emplace(source, *source, *out, &keys).first;
        out->anim_groups[i] = copier->second.copy_group(source->anim_groups[i]);
    }
    return out;
}

}  // namespace lanternox_files
