// Personality table, version 1 (all numbers little-endian):
// | offset | size | field                                                             |
// |--------|------|-------------------------------------------------------------------|
// | 0      | 4    | magic "LXTK"                                                      |
// | 4      | 2    | version (1)                                                       |
// | 6      | 2    | special personality count s (TBL_TALK_SPECIAL_LEN, 36)            |
// | 8      | 4    | monster count n                                                   |
// | 12     | 2    | group count g                                                     |
// | 14     | 2    | reserved, 0                                                       |
// | 16     | n    | u8 personality per md index                                       |
// |        | s    | u8 special personality per unique actor                           |
// |        |      | g groups: per talk type 0..5, u16 count c and c u16 string indices |
// The file ends after the last group.
#include "lanternox_files/monster/tbl_talk.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

constexpr char TALK_MAGIC[4] = {'L', 'X', 'T', 'K'};
constexpr uint16_t TALK_VERSION = 1;

// Maps a TalkType to the position of its list in TalkGroup::dialogues. A value cast from outside
// the enum, at or above TALK_TYPE_COUNT, throws Error instead of indexing past the fixed array.
size_t talk_index(TalkType talk_type) {
    const auto index = static_cast<size_t>(talk_type);
    if (index >= TALK_TYPE_COUNT) throw Error("unknown talk type " + std::to_string(index));
    return index;
}

}  // namespace

namespace FileType {
// The one handler object for this format, reached through FileType::TBL_TALK.
const TblTalkHandler TBL_TALK;
}

// The table's length comes from the loaded file's monster count, so any md index at or past it
// throws Error instead of reading out of range.
uint8_t TblTalk::get_monster_personality(size_t md_index) const {
    if (md_index >= monster_personalities.size()) {
        throw Error("the personality table has no entry for md index " + std::to_string(md_index));
    }
    return monster_personalities[md_index];
}

// The getter is called only for its bounds check, so a bad index throws before anything is
// written. The table never grows here.
void TblTalk::set_monster_personality(size_t md_index, uint8_t personality) {
    get_monster_personality(md_index);
    monster_personalities[md_index] = personality;
}

// Indices range over the fixed TBL_TALK_SPECIAL_LEN entries, 0 to 35.
uint8_t TblTalk::get_special_personality(size_t index) const {
    if (index >= special_personalities.size()) {
        throw Error("the personality table has no special personality " + std::to_string(index));
    }
    return special_personalities[index];
}

// Same pattern as set_monster_personality: check through the getter first, then write.
void TblTalk::set_special_personality(size_t index, uint8_t personality) {
    get_special_personality(index);
    special_personalities[index] = personality;
}

// The file stores the group count as a u16, so adding stops at 0xffff groups. A 65536th add throws
// and leaves the list unchanged. The new group's number is the former size.
size_t TblTalk::add_group() {
    if (groups.size() >= 0xffff) throw Error("the personality table cannot hold more dialogue groups");
    groups.emplace_back();
    return groups.size() - 1;
}

// Erasing shifts every later group down by one. Group numbers a caller holds above `group` then
// point at different groups.
void TblTalk::remove_group(size_t group) {
    group_at(group);
    groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(group));
}

const TalkGroup& TblTalk::group_at(size_t group) const {
    if (group >= groups.size()) throw Error("the personality table has no dialogue group " + std::to_string(group));
    return groups[group];
}

const std::vector<uint16_t>& TblTalk::get_dialogues(size_t group, TalkType talk_type) const {
    return group_at(group).dialogues[talk_index(talk_type)];
}

// The group is checked first, then the list length against the u16 count written for each list.
// talk_index runs before the assignment, so a bad talk type also leaves the group untouched.
void TblTalk::set_dialogues(size_t group, TalkType talk_type, std::vector<uint16_t> string_indices) {
    group_at(group);
    if (string_indices.size() > 0xffff) throw Error("a dialogue group cannot hold that many strings");
    groups[group].dialogues[talk_index(talk_type)] = std::move(string_indices);
}

std::string TblTalk::to_string() const {
    return "TblTalk(" + std::to_string(monster_personalities.size()) + " monsters, " + std::to_string(groups.size()) +
           " groups)";
}

// Fields are read in file order. The special count must equal TBL_TALK_SPECIAL_LEN, because
// special_personalities is a fixed array. Any other count is reported at its offset 6 rather than
// misreading every later byte.
std::shared_ptr<Model> TblTalkHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "TBL_TALK");
    read_format_header(r, TALK_MAGIC, TALK_VERSION);
    const uint16_t special = r.u16("special personality count");
    if (special != TBL_TALK_SPECIAL_LEN)
        r.fail("special personality count", 6, "is not " + std::to_string(TBL_TALK_SPECIAL_LEN));
    const size_t monsters = r.u32("monster count");
    const size_t group_count = r.u16("group count");
    if (r.u16("reserved") != 0) r.fail("reserved", 14, "is not 0");
    auto model = std::make_shared<TblTalk>();
    model->monster_personalities = r.vec(monsters, "monster personalities");
    const auto specials = r.bytes_span(TBL_TALK_SPECIAL_LEN, "special personalities");
    std::copy(specials.begin(), specials.end(), model->special_personalities.begin());
    // Each group holds at least one u16 count per talk type, so 2 * TALK_TYPE_COUNT bytes is its
    // smallest size. checked_count weighs the group count against that before anything is
    // reserved.
    model->groups.reserve(r.checked_count(group_count, 2 * TALK_TYPE_COUNT, "group count"));
    for (size_t g = 0; g < group_count; ++g) {
        TalkGroup group;
        for (auto& list : group.dialogues) {
            // Each list's count is checked the same way, at 2 bytes per string index, before its
            // vector is reserved.
            const size_t count = r.checked_count(r.u16("dialogue count"), 2, "dialogue count");
            list.reserve(count);
            for (size_t i = 0; i < count; ++i) list.push_back(r.u16("dialogue string index"));
        }
        model->groups.push_back(std::move(group));
    }
    // The format ends after the last group, so leftover bytes make the load fail.
    if (r.remaining() != 0) r.fail("groups", r.pos(), "are followed by stray bytes");
    return model;
}

// Counts are checked against the widths of their fields (u32 monsters, u16 groups) before writing.
// A list too long for its u16 count throws during the loop, and the partly filled writer is
// discarded.
std::vector<uint8_t> TblTalkHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& talk = dynamic_cast<const TblTalk&>(model);
    if (talk.monster_personalities.size() > 0xffffffffu || talk.groups.size() > 0xffff) {
        throw Error("the personality table is too large for its file");
    }
    lxbase::ByteWriter w;
    write_format_header(w, TALK_MAGIC, TALK_VERSION);
    // The special count always comes from the constant, matching the fixed array the loader
    // insists on.
    w.u16(static_cast<uint16_t>(TBL_TALK_SPECIAL_LEN));
    w.u32(static_cast<uint32_t>(talk.monster_personalities.size()));
    w.u16(static_cast<uint16_t>(talk.groups.size()));
    w.u16(0);
    w.bytes(talk.monster_personalities);
    w.bytes(talk.special_personalities);
    for (const auto& group : talk.groups) {
        for (const auto& list : group.dialogues) {
            if (list.size() > 0xffff) throw Error("a dialogue group holds too many strings for its file");
            w.u16(static_cast<uint16_t>(list.size()));
            for (uint16_t index : list) w.u16(index);
        }
    }
    return w.take();
}

}  // namespace lanternox_files
