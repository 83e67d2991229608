/*
 * Converts the level-up stats of a monster entry to CSV text and reads such text back.
 * stats_to_csv writes a header row of translated column names and then one row per level, quoting
 * fields where needed. stats_from_csv parses the text with parse_csv, finds each column by its
 * header name and checks every value against its field's range. It also requires exactly one row
 * for each of the 100 levels and returns the rows in level order.
 */
#include "lanternox/module/monster/level_up_csv.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "base/utf8.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/monster/level_bin_entry.h"

namespace lanternox::monster {

using lanternox_files::_;

namespace {

// stats_from_csv accepts only this many rows, with levels 1 through 100.
constexpr size_t LEVEL_COUNT = 100;

// Quotes a field only when it holds a comma, a quote or a line break, and doubles each quote
// inside it: a"b becomes "a""b", while 42 stays as it is.
std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// Rows end with CR LF, which parse_csv reads as a single line end.
void append_row(std::string& out, const StatsRow& row) {
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0) out += ',';
        out += csv_field(row[i]);
    }
    out += "\r\n";
}

// The column's value as a whole number within its field's range, or none.
std::optional<long long> column_value(size_t column, const std::string& text) {
    try {
        // Columns follow stats_csv_headers: level and experience take 32-bit signed values, HP
        // takes a 16-bit unsigned value, and the four other stats take 8-bit unsigned values.
        switch (column) {
            case 0:
            case 1: {
                auto value = i32::from_text(text);
                return value ? std::optional<long long>(*value) : std::nullopt;
            }
            case 2: {
                auto value = u16::from_text(text);
                return value ? std::optional<long long>(*value) : std::nullopt;
            }
            default: {
                auto value = u8::from_text(text);
                return value ? std::optional<long long>(*value) : std::nullopt;
            }
        }
    } catch (const lanternox_files::OverflowError&) {
        // An overflow gives no value, the same as text that is not a number; stats_from_csv tells
        // the two apart with is_whole_number.
        return std::nullopt;
    }
}

// A whole number, of any size.
bool is_whole_number(const std::string& text) {
    // Text that overflows a 32-bit value is still read as a number, so an overflow counts as a
    // whole number. stats_from_csv then reports it as out of range rather than as not a number.
    try {
        return i32::from_text(text).has_value();
    } catch (const lanternox_files::OverflowError&) {
        return true;
    }
}

}  // namespace

const StatsRow& stats_csv_headers() {
    static const StatsRow headers{_("Level"),    _("Exp. Points"), _("HP+"),     _("ATK+"),
                                  _("Sp. ATK+"), _("DEF+"),        _("Sp. DEF+")};
    return headers;
}

std::string stats_to_csv(const lanternox_files::LevelBinEntry& entry) {
    std::string out;
    append_row(out, stats_csv_headers());
    for (size_t i = 0; i < entry.levels.size(); ++i) {
        const auto& level = entry.levels[i];
        append_row(out,
                   {std::to_string(i + 1), std::to_string(level.experience_required), std::to_string(level.hp_growth),
                    std::to_string(level.attack_growth), std::to_string(level.special_attack_growth),
                    std::to_string(level.defense_growth), std::to_string(level.special_defense_growth)});
    }
    return out;
}

std::vector<std::vector<std::string>> parse_csv(std::string_view csv) {
    // A UTF-8 byte order mark is skipped, and the whole text must be valid UTF-8 before any field
    // is split. The error names the byte offset of the first bad sequence.
    if (csv.starts_with("\xEF\xBB\xBF")) csv.remove_prefix(3);
    for (size_t at = 0; at < csv.size();) {
        const auto step = lxbase::decode_utf8_at(csv, at);
        if (step.fault != lxbase::Utf8Fault::NONE) {
            throw lanternox_files::FormatError("CSV",
                                               "byte " + std::to_string(at) + ": " + lxbase::describe(step.fault));
        }
        at += step.length;
    }
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    bool field_started = false;
    // A line with no characters adds no row, so blank lines and a trailing line end are dropped. A
    // line holding only a comma gives a row of two empty fields.
    auto end_row = [&] {
        if (field_started || !row.empty()) {
            row.push_back(std::move(field));
            rows.push_back(std::move(row));
        }
        row.clear();
        field.clear();
        field_started = false;
    };
    for (size_t i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (quoted) {
            if (c == '"') {
                // Inside quotes, a doubled quote is one literal quote and a single quote closes
                // quoting. Characters after the closing quote join the same field.
                if (i + 1 < csv.size() && csv[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
            field_started = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
            field_started = true;
        } else if (c == '\r' || c == '\n') {
            // CR LF counts as one line end; a lone CR or a lone LF also ends the row.
            if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') ++i;
            end_row();
        } else {
            field += c;
            field_started = true;
        }
    }
    if (quoted) throw lanternox_files::FormatError("CSV", "a quoted field is not closed");
    // This final end_row keeps a last row that has no line end.
    end_row();
    return rows;
}

std::vector<StatsRow> stats_from_csv(std::string_view csv) {
    const auto rows = parse_csv(csv);
    const StatsRow& headers = stats_csv_headers();
    std::array<size_t, 7> columns{};
    // Headers are matched exactly against the first row, in any order and position, and extra
    // columns are ignored. An empty CSV fails on the first header.
    for (size_t h = 0; h < headers.size(); ++h) {
        const auto& names = rows.empty() ? std::vector<std::string>{} : rows.front();
        auto found = std::find(names.begin(), names.end(), headers[h]);
        if (found == names.end()) {
            throw lanternox_files::UserValueError(headers[h] + " " + _("is missing in the CSV") + ".");
        }
        columns[h] = static_cast<size_t>(found - names.begin());
    }
    std::vector<std::pair<long long, StatsRow>> records;
    for (size_t r = 1; r < rows.size(); ++r) {
        StatsRow record;
        long long level = 0;
        for (size_t h = 0; h < headers.size(); ++h) {
            // In a row shorter than the header row, the missing cells are read as empty text and
            // checked like any other cell.
            record[h] = columns[h] < rows[r].size() ? rows[r][columns[h]] : std::string();
            const auto value = column_value(h, record[h]);
            // Example: 300 in the DEF+ column is outside the 8-bit range but is a whole number, so
            // the message names the column and the value. abc gives the general numbers message
            // instead.
            if (!value) {
                if (!is_whole_number(record[h])) {
                    throw lanternox_files::UserValueError(_("All values must be numbers."));
                }
                throw lanternox_files::UserValueError(headers[h] + ": " + record[h] + " " +
                                                      _("is outside the values this field can hold") + ".");
            }
            if (h == 0) level = *value;
        }
        records.emplace_back(level, std::move(record));
    }
    // The stable sort orders rows by level. The check then requires exactly 100 rows with levels 1
    // to 100, so a duplicate, a gap or a level 0 fails. Rows numbered 2 to 101 fail at the first
    // record, whose level is 2.
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    bool one_per_level = records.size() == LEVEL_COUNT;
    for (size_t i = 0; one_per_level && i < records.size(); ++i) {
        one_per_level = records[i].first == static_cast<long long>(i + 1);
    }
    if (!one_per_level) throw lanternox_files::UserValueError(_("The CSV must contain one entry per level."));
    std::vector<StatsRow> result;
    result.reserve(records.size());
    // Each returned row keeps its cells in header order, whatever their order in the file.
    for (auto& record : records) result.push_back(std::move(record.second));
    return result;
}

}  // namespace lanternox::monster
