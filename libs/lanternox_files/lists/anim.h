#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lanternox_files/core/handler.h"

namespace lanternox_files {

// The ROM path of the animation tables.
inline constexpr const char* ANIM_PATH = "BALANCE/anim.bin";

// What kind of effect a general animation plays.
enum class AnimType : uint8_t { NONE = 0, EFFECT_SPRITE = 1, SCREEN_EFFECT = 2, BACKGROUND_EFFECT = 3, SOUND_ONLY = 4 };
// Where on the monster an animation is placed.
enum class AnimPointType : uint8_t { HEAD = 0, CHEST = 1, FEET = 2, SHADOW = 3, SCREEN_CENTRE = 4 };

// A member of one of the two enumerations: the number files store and its description.
template <typename E>
struct AnimEnumMember {
    E type;
    int value;
    const char* description;
};

const std::vector<AnimEnumMember<AnimType>>& anim_types();
const std::vector<AnimEnumMember<AnimPointType>>& anim_point_types();
// The member of a number; none for a number no member has.
std::optional<AnimEnumMember<AnimType>> anim_type_of(int value);
std::optional<AnimEnumMember<AnimPointType>> anim_point_type_of(int value);
// The member of a type.
const AnimEnumMember<AnimType>& anim_type_member(AnimType type);
const AnimEnumMember<AnimPointType>& anim_point_type_member(AnimPointType type);

// The sizes of the records of the general, move and special move tables in the file; a new record
// is read from that many zero bytes.
inline constexpr size_t GENERAL_DATA_SIZE = 14;
inline constexpr size_t MOVE_DATA_SIZE = 20;
inline constexpr size_t SPECIAL_MOVE_DATA_SIZE = 8;

struct TrapAnim {
    uint16_t anim = 0;
    friend bool operator==(const TrapAnim&, const TrapAnim&) = default;
};

struct ItemAnim {
    uint16_t anim1 = 0;
    uint16_t anim2 = 0;
    friend bool operator==(const ItemAnim&, const ItemAnim&) = default;
};

struct GeneralAnim {
    AnimType anim_type = AnimType::NONE;
    uint16_t anim_file = 0;
    uint16_t unk1 = 0;
    uint16_t unk2 = 0;
    uint16_t sfx = 0;
    uint16_t unk3 = 0;
    bool unk4 = false;
    AnimPointType point = AnimPointType::HEAD;
    bool unk5 = false;
    bool loop = false;

    // Reads GENERAL_DATA_SIZE bytes; throws FormatError for an unknown type or point, or set
    // reserved bits.
    static GeneralAnim from_bytes(std::span<const uint8_t> bytes);
    std::vector<uint8_t> to_bytes() const;
    friend bool operator==(const GeneralAnim&, const GeneralAnim&) = default;
};

// The animation of a move. Its special entries are `special_entries` entries of the special move
// table from `special_start`; ranges of different moves may touch, overlap or coincide.
struct MoveAnim {
    uint16_t anim1 = 0;
    uint16_t anim2 = 0;
    uint16_t anim3 = 0;
    uint16_t anim4 = 0;
    uint8_t dir = 0;
    bool flag1 = false;
    bool flag2 = false;
    bool flag3 = false;
    bool flag4 = false;
    uint8_t speed = 0;
    uint16_t animation = 0;
    AnimPointType point = AnimPointType::HEAD;
    uint16_t sfx = 0;
    uint16_t special_start = 0;
    uint16_t special_entries = 0;

    static MoveAnim from_bytes(std::span<const uint8_t> bytes);
    std::vector<uint8_t> to_bytes() const;
    friend bool operator==(const MoveAnim&, const MoveAnim&) = default;
};

// A monster-specific animation of a move.
struct SpecialMoveAnim {
    uint16_t pkmn_id = 0;
    uint16_t animation = 0;
    AnimPointType point = AnimPointType::HEAD;
    uint16_t sfx = 0;

    static SpecialMoveAnim from_bytes(std::span<const uint8_t> bytes);
    std::vector<uint8_t> to_bytes() const;
    friend bool operator==(const SpecialMoveAnim&, const SpecialMoveAnim&) = default;
};

// A move's special range, as the re-indexing gives it back.
struct SpecialRange {
    uint16_t special_start = 0;
    uint16_t special_entries = 0;
    friend bool operator==(const SpecialRange&, const SpecialRange&) = default;
};

// The animation tables of traps, items, general effects, moves and monster-specific moves.
class Anim : public Model {
public:
    std::vector<TrapAnim> trap_table;
    std::vector<ItemAnim> item_table;
    std::vector<GeneralAnim> general_table;
    std::vector<MoveAnim> move_table;
    std::vector<SpecialMoveAnim> special_move_table;

    // The ranges of `moves` after a special entry was inserted at (`inserted` true) or removed
    // from (`inserted` false) index `at`. On insertion `owner`, when given, is the move whose
    // range ends at `at` and takes the new entry in; every other range that ends at or after `at`
    // grows or moves up with it. On removal a range holding `at` shrinks and a range after it
    // moves down. Throws Error when a range would no longer fit its fields.
    static std::vector<SpecialRange> shifted_special_ranges(const std::vector<MoveAnim>& moves, size_t at,
                                                            bool inserted, std::optional<size_t> owner = std::nullopt);

    // Inserts a zeroed special entry at the end of move `move`'s range (at the end of the table
    // when none is given, or when the range runs past it) and re-indexes every range; returns the
    // new entry's index. Changes nothing when it throws.
    size_t add_special_entry(std::optional<size_t> move);
    // Removes special entry `index` and re-indexes every range.
    void remove_special_entry(size_t index);
    // The indices of the special entries of move `move` that exist.
    std::vector<size_t> special_entries_of(size_t move) const;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<Anim>(*this); }
    friend bool operator==(const Anim& a, const Anim& b) {
        return a.trap_table == b.trap_table && a.item_table == b.item_table && a.general_table == b.general_table &&
               a.move_table == b.move_table && a.special_move_table == b.special_move_table;
    }
};

// Reads and writes the animation tables. Takes no options.
class AnimHandler : public TypedHandler<Anim> {
public:
    const char* name() const override { return "ANIM"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const AnimHandler ANIM;
}

}  // namespace lanternox_files
