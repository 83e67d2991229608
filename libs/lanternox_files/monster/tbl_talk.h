#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/model.h"
#include "lanternox_files/monster/monster_enums.h"

namespace lanternox_files {

inline constexpr const char* TBL_TALK_PATH = "MESSAGE/tbl_talk.tlk";
// The number of special personalities: one per unique actor of the game.
inline constexpr size_t TBL_TALK_SPECIAL_LEN = 36;

// One dialogue group: per talk type, the indices of its strings inside that talk type's string
// block.
struct TalkGroup {
    std::array<std::vector<uint16_t>, TALK_TYPE_COUNT> dialogues;
    friend bool operator==(const TalkGroup&, const TalkGroup&) = default;
};

// The personality table: a personality per md index, the special personalities of the game's
// unique actors, and the dialogue groups. Indices outside the table throw Error.
class TblTalk : public Model {
public:
    std::vector<uint8_t> monster_personalities;
    std::array<uint8_t, TBL_TALK_SPECIAL_LEN> special_personalities{};
    std::vector<TalkGroup> groups;

    uint8_t get_monster_personality(size_t md_index) const;
    void set_monster_personality(size_t md_index, uint8_t personality);
    uint8_t get_special_personality(size_t index) const;
    void set_special_personality(size_t index, uint8_t personality);

    size_t get_nb_groups() const { return groups.size(); }
    // Appends an empty group and returns its number.
    size_t add_group();
    void remove_group(size_t group);
    const std::vector<uint16_t>& get_dialogues(size_t group, TalkType talk_type) const;
    void set_dialogues(size_t group, TalkType talk_type, std::vector<uint16_t> string_indices);

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<TblTalk>(*this); }
    friend bool operator==(const TblTalk& a, const TblTalk& b) {
        return a.monster_personalities == b.monster_personalities &&
               a.special_personalities == b.special_personalities && a.groups == b.groups;
    }

private:
    const TalkGroup& group_at(size_t group) const;
};

class TblTalkHandler : public TypedHandler<TblTalk> {
public:
    const char* name() const override { return "TBL_TALK"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const TblTalkHandler TBL_TALK;
}

}  // namespace lanternox_files
