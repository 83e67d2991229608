/*
 * Tests the SVG chart of a monster's level-up data. LevelUpGraphProvider takes the base stats, the
 * per-level table, the learnset and the move names, and provide(...).render() turns them into SVG
 * text. The fixture parses that text with pugixml and rejects output containing nan or inf.
 * read_series then pulls each circle's data-x, data-y and title back out by series label, so the
 * tests check plotted values rather than pixel positions. The last test covers
 * render_graph_template, which wraps an SVG in a standalone HTML page.
 */
#include "lanternox/module/monster/level_up_graph.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "lanternox_files/md/md_entry.h"
#include "lanternox_files/monster/level_bin_entry.h"
#include "lanternox_files/monster/waza_p.h"

namespace lanternox::monster {
namespace {

struct Point {
    double x, y;
    std::string title;
};

// The points of every series of the rendered SVG, by series label, read back from the document.
std::map<std::string, std::vector<Point>> read_series(const pugi::xml_document& doc) {
    std::map<std::string, std::vector<Point>> out;
    // Both primary and secondary groups match, since secondary ones have class "series secondary".
    // Groups sharing a data-label are merged into one list in document order.
    for (auto series : doc.select_nodes("//g[starts-with(@class,'series')]")) {
        auto& points = out[series.node().attribute("data-label").value()];
        for (auto circle : series.node().children("circle")) {
            points.push_back({circle.attribute("data-x").as_double(), circle.attribute("data-y").as_double(),
                              circle.child_value("title")});
        }
    }
    return out;
}

class LevelUpGraphTest : public ::testing::Test {
protected:
    LevelUpGraphTest() {
        entry.base_hp = 50;
        entry.base_atk = 10;
        entry.base_sp_atk = 11;
        entry.base_def = 12;
        entry.base_sp_def = 13;
        // Three levels, each in field order experience, HP, ATK, Sp. ATK, DEF, Sp. DEF growth. The
        // expected series in the tests are traced from these values and the base stats above.
        levels.levels = {{100, 5, 1, 2, 3, 4}, {250, 6, 1, 1, 1, 1}, {700, 7, 0, 0, 0, 0}};
    }

    // Renders from the fixture's current fields, so a test changes its data first and calls this
    // afterwards.
    pugi::xml_document render(const std::optional<std::string>& title = std::nullopt, bool dark = false) {
        const std::string svg = LevelUpGraphProvider(entry, levels, learnset, names).provide(title, dark).render();
        pugi::xml_document doc;
        const auto result = doc.load_string(svg.c_str());
        EXPECT_TRUE(result) << result.description() << "\n" << svg;
        // Plain substring searches, so a non-finite coordinate fails the test, as would any
        // rendered text containing these letters.
        EXPECT_EQ(svg.find("nan"), std::string::npos) << svg;
        EXPECT_EQ(svg.find("inf"), std::string::npos) << svg;
        return doc;
    }

    lanternox_files::MdEntry entry;
    lanternox_files::LevelBinEntry levels;
    lanternox_files::MoveLearnset learnset;
    // Indexed by move ID, so ID 1 is Tackle and ID 3 is Ember.
    std::vector<std::string> names{"Nothing", "Tackle", "Growl", "Ember"};
};

TEST_F(LevelUpGraphTest, StatSeriesAreCumulativeFromTheBaseValueIncludingLevelOne) {
    const auto series = read_series(render());
    // HP is 50+5=55 at level 1, then +6=61 and +7=68, so the level 1 growth is already added. ATK
    // is 10+1=11, +1=12, +0=12. Exp. is plotted as stored, not summed.
    const std::map<std::string, std::vector<double>> expected{
        {"Exp.", {100, 250, 700}}, {"HP", {55, 61, 68}},  {"ATK", {11, 12, 12}},
        {"Sp. ATK", {13, 14, 14}}, {"DEF", {15, 16, 16}}, {"Sp. DEF", {17, 18, 18}},
    };
    for (const auto& [label, values] : expected) {
        ASSERT_EQ(series.count(label), 1u) << label;
        const auto& points = series.at(label);
        ASSERT_EQ(points.size(), values.size()) << label;
        for (size_t i = 0; i < values.size(); ++i) {
            // x is the level, starting at 1.
            EXPECT_EQ(points[i].x, static_cast<double>(i + 1)) << label;
            EXPECT_EQ(points[i].y, values[i]) << label << " level " << i + 1;
        }
    }
}

TEST_F(LevelUpGraphTest, MovesAtOneLevelLieFiveApartAboveTheCurvesInLearnsetOrder) {
    // The highest curve ends at 68 (HP).
    learnset.level_up_moves = {{1, 2}, {3, 2}, {2, 1}, {2, 2}};
    const auto moves = read_series(render()).at("Moves");
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_EQ(moves[0].x, 2);
    EXPECT_EQ(moves[0].y, 73);
    EXPECT_EQ(moves[1].y, 78);
    EXPECT_EQ(moves[2].x, 1);
    EXPECT_EQ(moves[2].y, 73);
    EXPECT_EQ(moves[3].y, 83);
    EXPECT_EQ(moves[1].title, "Ember\nat level 2");
    // Points only.
    auto doc = render();
    EXPECT_FALSE(doc.select_node("//g[@data-label='Moves']/polyline"));
}

TEST_F(LevelUpGraphTest, SecondaryAxisEndsAtTheLargestExperience) {
    // Level 2 now holds 900, above the last level's 700. The axis maximum is therefore the largest
    // value, not the last one.
    levels.levels[1].experience_required = 900;
    auto doc = render();
    auto axis = doc.select_node("//g[@class='axis secondary']").node();
    EXPECT_EQ(axis.attribute("data-max").as_double(), 900);
    // The last child of the axis group is read as its top label.
    EXPECT_STREQ(axis.last_child().child_value(), "900");
    EXPECT_TRUE(doc.select_node("//g[@class='series secondary' and @data-label='Exp.']"));
}

TEST_F(LevelUpGraphTest, TextsAreEscaped) {
    names[1] = "<Tackle> & \"co\"";
    learnset.level_up_moves = {{1, 1}};
    const std::string svg =
        LevelUpGraphProvider(entry, levels, learnset, names).provide(std::string("A & <B>")).render();
    // The raw text carries the move name as entities. Parsed back, the title and the tooltip give
    // the original characters.
    EXPECT_NE(svg.find("&lt;Tackle&gt; &amp; &quot;co&quot;"), std::string::npos);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(svg.c_str()));
    EXPECT_STREQ(doc.select_node("//text[@class='title']").node().child_value(), "A & <B>");
    EXPECT_EQ(read_series(doc).at("Moves").at(0).title, "<Tackle> & \"co\"\nat level 1");
}

TEST_F(LevelUpGraphTest, DegenerateDataGivesFiniteCoordinates) {
    struct Case {
        const char* name;
        std::vector<lanternox_files::LevelEntry> levels;
    };
    // An empty table and a single all-zero level, with the base stats reset to zero. The move at
    // level 3 lies outside both tables and must still get a circle.
    for (const auto& c : std::vector<Case>{{"no level", {}}, {"one level, no experience", {{0, 0, 0, 0, 0, 0}}}}) {
        SCOPED_TRACE(c.name);
        levels.levels = c.levels;
        entry = {};
        learnset.level_up_moves = {{3, 1}};
        auto doc = render();  // checks for nan and inf
        EXPECT_TRUE(doc.select_node("//g[@data-label='Moves']/circle"));
    }
}

TEST_F(LevelUpGraphTest, DeclarationAndStyleFollowTheFlags) {
    const LevelUpGraphProvider provider(entry, levels, learnset, names);
    EXPECT_TRUE(provider.provide().render().starts_with("<?xml"));
    // The third flag drops the XML declaration, so the text starts at the svg element. The second
    // flag picks the dark palette.
    const std::string plain = provider.provide(std::nullopt, true, true).render();
    EXPECT_TRUE(plain.starts_with("<svg"));
    EXPECT_NE(plain.find("#002b36"), std::string::npos);  // the dark palette's background
    EXPECT_EQ(provider.provide().render().find("#002b36"), std::string::npos);
}

TEST(RenderGraphTemplate, InlinesEveryScriptAndEscapesTheTitle) {
    const std::string html = render_graph_template("Bulb & <Co>", "<svg id=\"chart\"/>");
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
    EXPECT_NE(html.find("<title>Bulb &amp; &lt;Co&gt;</title>"), std::string::npos);
    // The SVG goes verbatim into a figure. The absence of src= and <link shows that nothing is
    // loaded from outside the page.
    EXPECT_NE(html.find("<figure style=\"margin:0\">\n<svg id=\"chart\"/>"), std::string::npos);
    EXPECT_NE(html.find("<body style=\"margin:0\">"), std::string::npos);
    EXPECT_EQ(html.find("src="), std::string::npos);
    EXPECT_EQ(html.find("<link"), std::string::npos);
    // The polyfill, the SVG markup script and the tooltip script, in that order, all non-empty.
    const auto children = html.find("\"children\"");
    const auto inner_html = html.find("innerHTML");
    const auto tooltip = html.find("mousemove");
    ASSERT_NE(children, std::string::npos);
    ASSERT_NE(inner_html, std::string::npos);
    ASSERT_NE(tooltip, std::string::npos);
    EXPECT_LT(children, inner_html);
    EXPECT_LT(inner_html, tooltip);
    EXPECT_LT(tooltip, html.find("<title>"));
}

}  // namespace
}  // namespace lanternox::monster
