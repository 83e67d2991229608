/*
 * Converts two overlay 10 tables, the dungeon music list and the random music lists, between u16
 * values and DungeonMusicEntry values or four-track arrays. A music entry packs a 15-bit track or
 * list number under a top random flag. encode validates every entry before BinaryTable sees the
 * list. Each setter has a check twin that runs the same conversion and BinaryTable::check without
 * writing, so a caller updating both tables can validate both first.
 */
#include "lanternox_files/hardcoded/hardcoded_dungeon_music.h"

#include <string>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/hardcoded/binary_table.h"

namespace lanternox_files {

namespace {

constexpr const char* BINARY = "overlay10";
constexpr const char* MUSIC_LIST = "MusicList";
// 40 entries, one u16 each.
constexpr const char* MUSIC_LIST_TYPE = "u16[40]";
constexpr const char* RANDOM_LIST = "RandomMusicList";
// Six random lists of four tracks each.
constexpr const char* RANDOM_LIST_TYPE = "u16[24]";

BinaryTable music_table(const Pmd2Data& data) {
    return BinaryTable::find(data, BINARY, MUSIC_LIST, MUSIC_LIST_TYPE);
}

BinaryTable random_table(const Pmd2Data& data) {
    return BinaryTable::find(data, BINARY, RANDOM_LIST, RANDOM_LIST_TYPE);
}

// Throws on the first oversized entry, before any table access, so a refused list leaves overlay10
// untouched. For example, track 5 flagged as random encodes as 0x8005.
std::vector<long long> encode(const std::vector<DungeonMusicEntry>& list) {
    std::vector<long long> values;
    values.reserve(list.size());
    for (const DungeonMusicEntry& entry : list) {
        if (entry.track_or_ref > DungeonMusicEntry::MAX_TRACK_OR_REF) {
            throw OverflowError("The dungeon music entry " + std::to_string(entry.track_or_ref) +
                                    " does not fit its 15 bits.",
                                0, DungeonMusicEntry::MAX_TRACK_OR_REF);
        }
        // The flag occupies bit 15 only; the check above keeps the number from reaching into it.
        values.push_back(entry.track_or_ref | (entry.is_random_ref ? DungeonMusicEntry::RANDOM_FLAG : 0));
    }
    return values;
}

// The length is not checked here. BinaryTable refuses any total other than 24 values, which means
// anything but six lists.
std::vector<long long> flatten(const std::vector<RandomMusicList>& lists) {
    std::vector<long long> values;
    values.reserve(lists.size() * 4);
    for (const RandomMusicList& list : lists) values.insert(values.end(), list.begin(), list.end());
    return values;
}

}  // namespace

// When data is given, the two field arguments are ignored. For example, data 0x8003 gives
// track_or_ref 3 with is_random_ref true.
DungeonMusicEntry::DungeonMusicEntry(std::optional<uint16_t> data, uint16_t track_or_ref_, bool is_random_ref_)
    : track_or_ref(track_or_ref_), is_random_ref(is_random_ref_) {
    if (data) {
        track_or_ref = *data & MAX_TRACK_OR_REF;
        is_random_ref = (*data & RANDOM_FLAG) != 0;
    }
}

std::vector<DungeonMusicEntry> HardcodedDungeonMusic::get_music_list(const std::vector<uint8_t>& overlay10,
                                                                     const Pmd2Data& data) {
    std::vector<DungeonMusicEntry> list;
    for (long long value : music_table(data).read(overlay10)) {
        // The uint16_t converts to the optional, so the constructor takes its stored-value branch
        // and decodes the flag.
        list.emplace_back(static_cast<uint16_t>(value));
    }
    return list;
}

void HardcodedDungeonMusic::check_music_list(const std::vector<DungeonMusicEntry>& list,
                                             const std::vector<uint8_t>& overlay10, const Pmd2Data& data) {
    music_table(data).check(encode(list), overlay10);
}

void HardcodedDungeonMusic::set_music_list(const std::vector<DungeonMusicEntry>& list,
                                           std::vector<uint8_t>& overlay10, const Pmd2Data& data) {
    music_table(data).write(encode(list), overlay10);
}

std::vector<RandomMusicList> HardcodedDungeonMusic::get_random_music_list(const std::vector<uint8_t>& overlay10,
                                                                          const Pmd2Data& data) {
    const std::vector<long long> values = random_table(data).read(overlay10);
    std::vector<RandomMusicList> lists(values.size() / 4);
    // Value i goes to list i / 4, slot i % 4; value 9, for instance, lands in list 2, slot 1.
    for (size_t i = 0; i < lists.size() * 4; ++i) lists[i / 4][i % 4] = static_cast<uint16_t>(values[i]);
    return lists;
}

void HardcodedDungeonMusic::check_random_music_list(const std::vector<RandomMusicList>& lists,
                                                    const std::vector<uint8_t>& overlay10, const Pmd2Data& data) {
    random_table(data).check(flatten(lists), overlay10);
}

void HardcodedDungeonMusic::set_random_music_list(const std::vector<RandomMusicList>& lists,
                                                  std::vector<uint8_t>& overlay10, const Pmd2Data& data) {
    random_table(data).write(flatten(lists), overlay10);
}

}  // namespace lanternox_files
