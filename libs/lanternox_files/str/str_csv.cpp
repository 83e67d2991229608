#include "lanternox_files/str/str_csv.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "base/utf8.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/str/str.h"
#include "lanternox_files/str/str_handler.h"

namespace lanternox_files {

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

[[noreturn]] void csv_fail(size_t line, const std::string& what) {
    throw FormatError("CSV", "line " + std::to_string(line) + ": " + what);
}

// Line breaks become a backslash and the letter n.
std::string escape_line_breaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string unescape_line_breaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void check_utf8(std::string_view text) {
    size_t line = 1;
    for (size_t i = 0; i < text.size();) {
        const lxbase::Utf8Step step = lxbase::decode_utf8_at(text, i);
        if (step.fault != lxbase::Utf8Fault::NONE) {
            csv_fail(line, std::string("is not valid UTF-8 (") + lxbase::describe(step.fault) + ")");
        }
        if (text[i] == '\n') ++line;
        i += step.length;
    }
}

// Reads the rows of a CSV text whose line ends are all single line feeds.
class CsvReader {
public:
    explicit CsvReader(std::string_view csv) : text(csv) {}

    std::vector<std::string> first_fields() {
        std::vector<std::string> out;
        while (pos < text.size()) {
            if (text[pos] == '\n') {  // an empty line is no row
                ++pos;
                ++line;
                continue;
            }
            out.push_back(row_first_field());
        }
        return out;
    }

private:
    // Reads one row up to and including its line end; returns its first field.
    std::string row_first_field() {
        std::optional<std::string> first;
        while (true) {
            std::string field = read_field();
            if (!first) first = std::move(field);
            if (pos >= text.size()) break;
            const char end = text[pos++];
            if (end == '\n') {
                ++line;
                break;
            }
            // Otherwise a comma: another field follows (possibly empty, at the row's end).
            if (pos >= text.size()) break;
            if (text[pos] == '\n') {
                ++pos;
                ++line;
                break;
            }
        }
        return std::move(*first);
    }

    // Reads one field and stops at the comma, line feed or end that follows it.
    std::string read_field() {
        std::string field;
        if (pos < text.size() && text[pos] == '"') {
            const size_t opened_on = line;
            ++pos;
            while (true) {
                if (pos >= text.size()) csv_fail(opened_on, "a quoted field is not closed");
                const char c = text[pos++];
                if (c == '"') {
                    if (pos < text.size() && text[pos] == '"') {
                        field += '"';
                        ++pos;
                        continue;
                    }
                    break;
                }
                if (c == '\n') ++line;
                field += c;
            }
            if (pos < text.size() && text[pos] != ',' && text[pos] != '\n') {
                csv_fail(line, "text follows the closing double quote of a field");
            }
            return field;
        }
        while (pos < text.size() && text[pos] != ',' && text[pos] != '\n') {
            if (text[pos] == '"') csv_fail(line, "a double quote stands inside a field that is not quoted");
            field += text[pos++];
        }
        return field;
    }

    std::string_view text;
    size_t pos = 0;
    size_t line = 1;
};

// CRLF and lone CR become LF, as a text file read with universal line ends.
std::string normalize_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string strings_to_csv(const std::vector<std::string>& strings) {
    std::string out;
    for (const std::string& string : strings) {
        const std::string field = escape_line_breaks(string);
        if (field.empty()) {
            out += "\"\"";
        } else if (field.find_first_of(",\"\r\n") != std::string::npos) {
            out += '"';
            for (char c : field) {
                if (c == '"') out += '"';
                out += c;
            }
            out += '"';
        } else {
            out += field;
        }
        out += '\n';
    }
    return out;
}

std::vector<std::string> strings_from_csv(std::string_view csv) {
    if (csv.starts_with(UTF8_BOM)) csv.remove_prefix(UTF8_BOM.size());
    const std::string text = normalize_line_ends(csv);
    check_utf8(text);
    std::vector<std::string> strings = CsvReader(text).first_fields();
    for (std::string& string : strings) string = unescape_line_breaks(string);
    return strings;
}

void import_strings_csv(Str& str, std::string_view csv, const StringCodec& codec) {
    std::vector<std::string> strings = strings_from_csv(csv);
    if (strings.size() != str.strings.size()) {
        throw UserValueError(f("The CSV file must contain exactly {expected} strings, has {actual}.",
                               fmt::arg("expected", str.strings.size()), fmt::arg("actual", strings.size())));
    }
    for (size_t i = 0; i < strings.size(); ++i) {
        if (auto problem = unstorable_reason(strings[i], codec)) {
            throw UserValueError(f("String {row} of the CSV file cannot be stored: {reason}.", fmt::arg("row", i + 1),
                                   fmt::arg("reason", *problem)));
        }
    }
    str.strings = std::move(strings);
}

}  // namespace lanternox_files
