#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace lanternox_files {

class Pmd2Data;

// One entry of the dungeon music list, which dungeon floors refer to by index: one track, or one
// of the random lists from which the game picks a track. Stored as a u16 whose top bit is the
// random flag and whose other bits hold the track id or the random list's number.
struct DungeonMusicEntry {
    static constexpr uint16_t RANDOM_FLAG = 0x8000;
    static constexpr uint16_t MAX_TRACK_OR_REF = 0x7fff;

    // From the stored value when `data` is given; otherwise from the two fields.
    explicit DungeonMusicEntry(std::optional<uint16_t> data, uint16_t track_or_ref = 0, bool is_random_ref = false);

    uint16_t track_or_ref = 0;
    bool is_random_ref = false;

    bool operator==(const DungeonMusicEntry&) const = default;
};

using RandomMusicList = std::array<uint16_t, 4>;

// The dungeon music list (block MusicList of overlay 10) and the random music lists (block
// RandomMusicList, four track ids per list). Setters check the whole list before writing anything.
struct HardcodedDungeonMusic {
    static std::vector<DungeonMusicEntry> get_music_list(const std::vector<uint8_t>& overlay10, const Pmd2Data& data);
    static void set_music_list(const std::vector<DungeonMusicEntry>& list, std::vector<uint8_t>& overlay10,
                               const Pmd2Data& data);
    static std::vector<RandomMusicList> get_random_music_list(const std::vector<uint8_t>& overlay10,
                                                              const Pmd2Data& data);
    static void set_random_music_list(const std::vector<RandomMusicList>& lists, std::vector<uint8_t>& overlay10,
                                      const Pmd2Data& data);

    // The checks of the two setters without writing, so that a caller writing both tables can
    // refuse the pair before its first write. Throw as the setters do.
    static void check_music_list(const std::vector<DungeonMusicEntry>& list, const std::vector<uint8_t>& overlay10,
                                 const Pmd2Data& data);
    static void check_random_music_list(const std::vector<RandomMusicList>& lists,
                                        const std::vector<uint8_t>& overlay10, const Pmd2Data& data);
};

}  // namespace lanternox_files
