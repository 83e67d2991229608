#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lanternox_files {
struct MdEntry;
class LevelBinEntry;
struct MoveLearnset;
}  // namespace lanternox_files

namespace lanternox::monster {

// One point of a chart series; `label` (the move name of a "Moves" point) and `value_text` (what a
// tooltip shows instead of the number) are empty for plain points.
struct ChartPoint {
    double x = 0;
    double y = 0;
    std::string label;
    std::string value_text;
};

struct ChartSeries {
    std::string label;
    std::vector<ChartPoint> points;
    bool secondary = false;  // plotted against the right-hand axis
    bool lines = true;       // false: points only
};

// The stats chart of a monster: an XY chart with the experience on a secondary axis.
struct LevelUpChart {
    std::optional<std::string> title;
    bool dark = false;
    bool xml_declaration = true;
    double x_min = 1;
    double x_max = 2;
    double secondary_max = 0;
    std::vector<ChartSeries> series;

    // The chart as a standalone SVG document (its texts XML-escaped).
    std::string render() const;
};

// Builds the stats chart of a monster from its entry, its level-up data and its learnset.
// `move_names` is indexed by move id; a move id past its end is labelled with its number.
class LevelUpGraphProvider {
public:
    LevelUpGraphProvider(const lanternox_files::MdEntry& entry, const lanternox_files::LevelBinEntry& level_entry,
                         const lanternox_files::MoveLearnset& learnset, std::vector<std::string> move_names);

    LevelUpChart provide(const std::optional<std::string>& title = std::nullopt, bool dark = false,
                         bool disable_xml_declaration = false) const;

private:
    const lanternox_files::MdEntry& entry;
    const lanternox_files::LevelBinEntry& level_entry;
    const lanternox_files::MoveLearnset& learnset;
    std::vector<std::string> move_names;
};

// Escapes &, <, >, " and ' for XML text and attribute values.
std::string xml_escape(const std::string& text);

// The chart HTML document: the SVG in a figure, with the page's scripts inlined in its head
// (no remote address is loaded).
std::string render_graph_template(const std::string& title, const std::string& svg);

}  // namespace lanternox::monster
