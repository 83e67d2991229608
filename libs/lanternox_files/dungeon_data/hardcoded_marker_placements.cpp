// The world map markers of ARM9 (block "MapMarkerPlacements", i16[800]): 200 markers, each its
// level id, reference id, x and y as little-endian i16.
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/hardcoded/binary_table.h"

namespace lanternox_files {

namespace {

// A marker is four consecutive i16 values: level id, reference id, x, y.
constexpr size_t MARKER_FIELDS = 4;

// Finds the ARM9 block described as 800 signed 16-bit values, which is 200 markers of four fields.
// Both the read and the write go through it.
BinaryTable marker_table(const Pmd2Data& data) {
    return BinaryTable::find(data, "arm9", "MapMarkerPlacements", "i16[800]");
}

}  // namespace

std::vector<MapMarkerPlacement> HardcodedDungeons::get_marker_placements(std::span<const uint8_t> arm9,
                                                                         const Pmd2Data& static_data) {
    const std::vector<long long> values = marker_table(static_data).read(arm9);
    std::vector<MapMarkerPlacement> markers;
    markers.reserve(values.size() / MARKER_FIELDS);
    // Steps four values at a time and stops at the last complete group. 800 values give 200
    // markers, and a trailing group shorter than four would be dropped.
    for (size_t i = 0; i + MARKER_FIELDS <= values.size(); i += MARKER_FIELDS) {
        markers.push_back({static_cast<int16_t>(values[i]), static_cast<int16_t>(values[i + 1]),
                           static_cast<int16_t>(values[i + 2]), static_cast<int16_t>(values[i + 3])});
    }
    return markers;
}

void HardcodedDungeons::set_marker_placements(const std::vector<MapMarkerPlacement>& markers,
                                              std::vector<uint8_t>& arm9, const Pmd2Data& static_data) {
    std::vector<long long> values;
    values.reserve(markers.size() * MARKER_FIELDS);
    for (const MapMarkerPlacement& marker : markers) {
        // Flattens each marker in the same field order the reader uses, so reading and then
        // writing an unchanged list reproduces the block's values.
        values.insert(values.end(), {marker.level_id, marker.reference_id, marker.x, marker.y});
    }
    marker_table(static_data).write(values, arm9);
}

}  // namespace lanternox_files
