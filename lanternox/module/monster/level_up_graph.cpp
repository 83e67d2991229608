/*
 * Builds a monster's level-up stats chart and renders it as SVG markup or as a standalone HTML
 * page. LevelUpGraphProvider::provide reads the monster entry, its level table and its learnset
 * into a LevelUpChart. The chart holds an experience series plotted against a secondary axis, five
 * cumulative stat series, and a points-only series of moves placed just above the stat lines.
 * LevelUpChart::render lays these out on a fixed 800 by 500 canvas with axes, guides, tooltips and
 * a legend. render_graph_template then wraps that SVG in an HTML page whose scripts are inlined,
 * two of them read once from the program's data directory.
 */
#include "lanternox/module/monster/level_up_graph.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "lanternox/core/settings/app_paths.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/md/md_entry.h"
#include "lanternox_files/monster/level_bin_entry.h"
#include "lanternox_files/monster/waza_p.h"

namespace lanternox::monster {

using lanternox_files::_;

namespace {

// Size of the drawing in pixels (at 72 dpi, one pixel per point).
constexpr double WIDTH = 800;
constexpr double HEIGHT = 500;
// Margins between the canvas edge and the plot area; the top margin grows when a title is drawn
// above the plot.
constexpr double LEFT = 60;
constexpr double RIGHT = 80;
constexpr double TOP_WITH_TITLE = 50;
constexpr double TOP_PLAIN = 20;
constexpr double BOTTOM = 80;

// Colours of one theme; `colors` is indexed by series position modulo seven, so provide's seven
// series (Exp., five stats, Moves) each get their own colour.
struct Style {
    const char* background;
    const char* plot_background;
    const char* foreground;
    const char* guide;
    std::array<const char*, 7> colors;
};

constexpr Style LIGHT_STYLE{"#ffffff",
                            "#f8f8f8",
                            "#333333",
                            "#dddddd",
                            {"#7f7f7f", "#e6194b", "#f58231", "#911eb4", "#3cb44b", "#4363d8", "#000000"}};
// The dark Solarized palette.
constexpr Style DARK_STYLE{"#002b36",
                           "#073642",
                           "#839496",
                           "#586e75",
                           {"#b58900", "#dc322f", "#cb4b16", "#d33682", "#859900", "#268bd2", "#2aa198"}};

// Formats a number for SVG attributes and labels: a non-finite value becomes "0", a whole value
// below 1e15 in magnitude prints with no decimals (3.0 gives "3"), and anything else gets two
// decimals (2.5 gives "2.50").
std::string num(double value) {
    if (!std::isfinite(value)) value = 0;
    if (value == std::floor(value) && std::fabs(value) < 1e15) return fmt::format("{}", static_cast<long long>(value));
    return fmt::format("{:.2f}", value);
}

// A tick step of 1, 2 or 5 times a power of ten giving at most about `count` steps.
double nice_step(double range, int count) {
    // An empty, negative or NaN range falls back to a step of 1.
    if (!(range > 0)) return 1;
    const double raw = range / count;
    // Example: range 310 and count 8 give raw 38.75 and power 10; factors 1 and 2 are too small,
    // so 5 gives a step of 50. The result is never below 1, so axes never get fractional ticks.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= raw) return std::max(1.0, factor * power);
    }
    return std::max(1.0, 10 * power);
}

}  // namespace

// Works byte by byte; UTF-8 continuation bytes never equal these five characters, so multibyte
// text passes through unchanged.
std::string xml_escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Only references to the entry, level table and learnset are kept, so those objects must outlive
// the provider; the move names are owned.
LevelUpGraphProvider::LevelUpGraphProvider(const lanternox_files::MdEntry& entry_,
                                           const lanternox_files::LevelBinEntry& level_entry_,
                                           const lanternox_files::MoveLearnset& learnset_,
                                           std::vector<std::string> move_names_)
    : entry(entry_), level_entry(level_entry_), learnset(learnset_), move_names(std::move(move_names_)) {}

LevelUpChart LevelUpGraphProvider::provide(const std::optional<std::string>& title, bool dark,
                                           bool disable_xml_declaration) const {
    const auto& levels = level_entry.levels;
    LevelUpChart chart;
    chart.title = title;
    chart.dark = dark;
    chart.xml_declaration = !disable_xml_declaration;
    // The x range ends one past the last level number: 100 levels give an x axis from 1 to 101.
    chart.x_min = 1;
    chart.x_max = static_cast<double>(levels.size()) + 1;

    // Experience is the only secondary series; its raw values are scaled against secondary_max,
    // not against the stat axis.
    ChartSeries exp{_("Exp."), {}, true, true};
    // Starting from 0 means a table with no levels, or only negative experience, leaves
    // secondary_max at 0, which render then treats as 1.
    int32_t max_exp = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        exp.points.push_back({static_cast<double>(i + 1), static_cast<double>(levels[i].experience_required), {}, {}});
        max_exp = std::max(max_exp, levels[i].experience_required);
    }
    chart.secondary_max = max_exp;
    chart.series.push_back(std::move(exp));

    // Captureless lambdas convert to the plain function pointer `growth`, so one loop can walk all
    // five stats.
    struct Stat {
        std::string label;
        long long base;
        long long (*growth)(const lanternox_files::LevelEntry&);
    };
    const std::array<Stat, 5> stats{{
        {_("HP"), entry.base_hp, [](const lanternox_files::LevelEntry& l) -> long long { return l.hp_growth; }},
        {_("ATK"), entry.base_atk, [](const lanternox_files::LevelEntry& l) -> long long { return l.attack_growth; }},
        {_("Sp. ATK"), entry.base_sp_atk,
         [](const lanternox_files::LevelEntry& l) -> long long { return l.special_attack_growth; }},
        {_("DEF"), entry.base_def, [](const lanternox_files::LevelEntry& l) -> long long { return l.defense_growth; }},
        {_("Sp. DEF"), entry.base_sp_def,
         [](const lanternox_files::LevelEntry& l) -> long long { return l.special_defense_growth; }},
    }};
    long long max_stat = 0;
    for (const auto& stat : stats) {
        ChartSeries series{stat.label, {}, false, true};
        // Each point is the base value plus the growths of every level up to that one. With base
        // 50 and growths 2 and 3, the points are 52 and 55, so level 1 already includes its own
        // growth.
        long long sum = stat.base;
        for (size_t i = 0; i < levels.size(); ++i) {
            sum += stat.growth(levels[i]);
            series.points.push_back({static_cast<double>(i + 1), static_cast<double>(sum), {}, {}});
        }
        // Takes each stat's final cumulative value; the highest of these sets the height of the
        // move markers.
        max_stat = std::max(max_stat, sum);
        chart.series.push_back(std::move(series));
    }

    ChartSeries moves{_("Moves"), {}, false, false};
    // Counts the moves already placed at each level so that moves sharing a level stack 5 units
    // apart. With a final maximum of 300, two moves at level 12 sit at y 305 and 310.
    std::map<uint16_t, int> seen_at_level;
    for (const auto& move : learnset.level_up_moves) {
        const int k = seen_at_level[move.level_id]++;
        // A move id beyond the names list is shown as "#" followed by its number.
        const std::string name =
            move.move_id < move_names.size() ? move_names[move.move_id] : fmt::format("#{}", move.move_id);
        const double x = move.level_id;
        std::string value_text = _("at level {x[0]}");
        // The translated template is filled by hand: only the first "{x[0]}" is replaced, and a
        // translation without it is used as written. Level 12 gives "at level 12".
        if (auto at = value_text.find("{x[0]}"); at != std::string::npos) value_text.replace(at, 6, num(x));
        moves.points.push_back({x, static_cast<double>(max_stat + 5 + 5 * k), name, std::move(value_text)});
    }
    chart.series.push_back(std::move(moves));
    return chart;
}

// Fixed-size layout: primary and secondary axes, x guides, one group per series, then the legend.
// Series colours follow their position in `series`.
std::string LevelUpChart::render() const {
    const Style& style = dark ? DARK_STYLE : LIGHT_STYLE;
    const double top = title ? TOP_WITH_TITLE : TOP_PLAIN;
    const double plot_w = WIDTH - LEFT - RIGHT;
    const double plot_h = HEIGHT - top - BOTTOM;

    // The primary axis ignores secondary series and is rounded up to a whole step. For example, a
    // highest value of 310 with step 50 becomes 350; an empty chart still gets one step, so py
    // never divides by zero.
    double y_max = 0;
    for (const auto& s : series) {
        if (s.secondary) continue;
        for (const auto& p : s.points) y_max = std::max(y_max, p.y);
    }
    const double y_step = nice_step(y_max, 8);
    y_max = std::max(y_step, std::ceil(y_max / y_step) * y_step);
    // Both fallbacks to 1 keep the scale functions from dividing by zero on a flat secondary range
    // or a single x value.
    const double sec_max = secondary_max > 0 ? secondary_max : 1;
    const double x_span = x_max > x_min ? x_max - x_min : 1;

    auto px = [&](double x) { return LEFT + (x - x_min) / x_span * plot_w; };
    // SVG y grows downward, so values are measured up from the bottom edge of the plot.
    auto py = [&](double y) { return top + plot_h - y / y_max * plot_h; };
    auto py2 = [&](double y) { return top + plot_h - y / sec_max * plot_h; };

    std::string out;
    out.reserve(64 * 1024);
    auto it = std::back_inserter(out);
    // Written only when xml_declaration is set, which provide clears when its disable flag is
    // passed.
    if (xml_declaration) out += "<?xml version='1.0' encoding='utf-8'?>\n";
    fmt::format_to(it,
                   "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"lanternox-chart\" width=\"{0}\" "
                   "height=\"{1}\" viewBox=\"0 0 {0} {1}\" font-family=\"sans-serif\" font-size=\"12\">\n",
                   num(WIDTH), num(HEIGHT));
    fmt::format_to(it, "<rect class=\"background\" width=\"{}\" height=\"{}\" fill=\"{}\"/>\n", num(WIDTH), num(HEIGHT),
                   style.background);
    if (title) {
        fmt::format_to(it,
                       "<text class=\"title\" x=\"{}\" y=\"30\" text-anchor=\"middle\" font-size=\"16\" "
                       "fill=\"{}\">{}</text>\n",
                       num(WIDTH / 2), style.foreground, xml_escape(*title));
    }
    fmt::format_to(it, "<rect class=\"plot\" x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"{}\"/>\n", num(LEFT),
                   num(top), num(plot_w), num(plot_h), style.plot_background);

    // Primary axis with its guides.
    fmt::format_to(it, "<g class=\"axis primary\" data-max=\"{}\">\n", num(y_max));
    // The small epsilon absorbs floating-point drift from repeated adding, so the top tick at
    // y_max is still drawn: 0, 50, up to 350.
    for (double y = 0; y <= y_max + 1e-9; y += y_step) {
        fmt::format_to(it,
                       "<line x1=\"{0}\" x2=\"{1}\" y1=\"{2}\" y2=\"{2}\" stroke=\"{3}\"/>"
                       "<text x=\"{4}\" y=\"{5}\" text-anchor=\"end\" fill=\"{6}\">{7}</text>\n",
                       num(LEFT), num(LEFT + plot_w), num(py(y)), style.guide, num(LEFT - 6), num(py(y) + 4),
                       style.foreground, num(y));
    }
    out += "</g>\n";
    // Secondary axis: five equal steps, the last label being the largest experience.
    fmt::format_to(it, "<g class=\"axis secondary\" data-max=\"{}\">\n", num(secondary_max));
    // Six labels at fifths of secondary_max, rounded, so the last one reads the largest
    // experience; 1000000 gives 0, 200000, up to 1000000.
    for (int i = 0; i <= 5; ++i) {
        const double value = secondary_max * i / 5;
        fmt::format_to(it, "<text x=\"{}\" y=\"{}\" fill=\"{}\">{}</text>\n", num(LEFT + plot_w + 6),
                       num(py2(value) + 4), style.foreground, num(std::round(value)));
    }
    out += "</g>\n";
    // The x axis: levels.
    const double x_step = nice_step(x_span, 10);
    out += "<g class=\"axis x\">\n";
    for (double x = x_min; x <= x_max + 1e-9; x += x_step) {
        fmt::format_to(it,
                       "<line x1=\"{0}\" x2=\"{0}\" y1=\"{1}\" y2=\"{2}\" stroke=\"{3}\"/>"
                       "<text x=\"{0}\" y=\"{4}\" text-anchor=\"middle\" fill=\"{5}\">{6}</text>\n",
                       num(px(x)), num(top), num(top + plot_h), style.guide, num(top + plot_h + 16), style.foreground,
                       num(x));
    }
    out += "</g>\n";

    // Series.
    for (size_t si = 0; si < series.size(); ++si) {
        const auto& s = series[si];
        const char* color = style.colors[si % style.colors.size()];
        // Each series picks its scale once: secondary series map through the experience axis, all
        // others through the stat axis.
        auto sy = [&](double y) { return s.secondary ? py2(y) : py(y); };
        fmt::format_to(it, "<g class=\"series{}\" data-label=\"{}\">\n", s.secondary ? " secondary" : "",
                       xml_escape(s.label));
        // A connecting line needs at least two points; the moves series never gets one because its
        // `lines` is false.
        if (s.lines && s.points.size() > 1) {
            out += "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"";
            out += color;
            out += "\" points=\"";
            for (const auto& p : s.points) fmt::format_to(it, "{},{} ", num(px(p.x)), num(sy(p.y)));
            out += "\"/>\n";
        }
        // Points on a line are drawn small; points-only markers are drawn larger so they stay
        // visible.
        const double radius = s.lines ? 2 : 4;
        for (const auto& p : s.points) {
            // Tooltips read "HP: 55 (2)" for plain points; labelled points such as moves show the
            // label, a newline, and then value_text, e.g. "at level 12".
            const std::string value = p.value_text.empty() ? num(p.y) : p.value_text;
            const std::string tip = p.label.empty() ? fmt::format("{}: {} ({})", s.label, value, num(p.x))
                                                    : fmt::format("{}\n{}", p.label, value);
            fmt::format_to(it,
                           "<circle class=\"point\" cx=\"{}\" cy=\"{}\" r=\"{}\" fill=\"{}\" data-x=\"{}\" "
                           "data-y=\"{}\"><title>{}</title></circle>\n",
                           num(px(p.x)), num(sy(p.y)), num(radius), color, num(p.x), num(p.y), xml_escape(tip));
        }
        out += "</g>\n";
    }

    // Legend under the plot.
    out += "<g class=\"legend\">\n";
    const double legend_y = HEIGHT - 30;
    // The plot width is shared equally among the legend entries; the max with 1 avoids dividing by
    // zero when there are no series.
    const double legend_w = plot_w / std::max<size_t>(series.size(), 1);
    for (size_t si = 0; si < series.size(); ++si) {
        const double x = LEFT + legend_w * static_cast<double>(si);
        fmt::format_to(it,
                       "<rect x=\"{}\" y=\"{}\" width=\"12\" height=\"12\" fill=\"{}\"/>"
                       "<text x=\"{}\" y=\"{}\" fill=\"{}\">{}</text>\n",
                       num(x), num(legend_y - 10), style.colors[si % style.colors.size()], num(x + 16), num(legend_y),
                       style.foreground, xml_escape(series[si].label));
    }
    out += "</g>\n</svg>\n";
    return out;
}

namespace {

// A data file of the program, or nothing when it cannot be read.
std::string read_data_file(const char* name) {
    // Binary mode keeps the file's bytes unchanged; a file that cannot be opened yields an empty
    // string, which becomes an empty script.
    std::ifstream in(data_dir() / "chart" / name, std::ios::binary);
    if (!in) return {};
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Older engines lack Node.children; it gives the element children in order.
constexpr const char* CHILDREN_POLYFILL = R"((function () {
  var proto = (typeof Node !== "undefined" ? Node : Element).prototype;
  if (proto.hasOwnProperty("children") || "children" in proto) return;
  Object.defineProperty(proto, "children", {
    get: function () {
      var out = [];
      for (var i = 0; i < this.childNodes.length; i++) {
        if (this.childNodes[i].nodeType === 1) out.push(this.childNodes[i]);
      }
      return out;
    }
  });
})();)";

// A script's text inside a script element: "</" must not close it early.
std::string script_text(std::string text) {
    // Turns every "</" into "<\/" so the HTML parser cannot end the script there. The next search
    // starts past the inserted backslash: "a</b" becomes "a<\/b".
    for (size_t at = text.find("</"); at != std::string::npos; at = text.find("</", at + 3)) text.insert(at + 1, "\\");
    return text;
}

}  // namespace

std::string render_graph_template(const std::string& title, const std::string& svg) {
    // Both scripts are read and escaped once, on the first call, and reused afterwards, so later
    // changes to the data files are not picked up while the program runs.
    static const std::string inner_html_script = script_text(read_data_file("svg_inner_html.js"));
    static const std::string tooltip_script = script_text(read_data_file("chart_tooltip.js"));
    std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<script>";
    out += CHILDREN_POLYFILL;
    out += "</script>\n<script>";
    out += inner_html_script;
    out += "</script>\n<script>";
    out += tooltip_script;
    out += "</script>\n<title>";
    // The title is escaped, but the SVG below is inserted as raw markup and must already be
    // escaped, as render does.
    out += xml_escape(title);
    out += "</title>\n</head>\n<body style=\"margin:0\">\n<figure style=\"margin:0\">\n";
    out += svg;
    out += "</figure>\n</body>\n</html>\n";
    return out;
}

}  // namespace lanternox::monster
