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

// Whether a line ends at `at`: LF, CR LF (at its CR) or a lone CR.
size_t line_end_length(std::string_view text, size_t at) {
    if (text[at] == '\n') return 1;
    if (text[at] != '\r') return 0;
    return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

void check_utf8(std::string_view text) {
    size_t line = 1;
    for (size_t i = 0; i < text.size();) {
        const lxbase::Utf8Step step = lxbase::decode_utf8_at(text, i);
        if (step.fault != lxbase::Utf8Fault::NONE) {
            csv_fail(line, std::string("is not valid UTF-8 (") + lxbase::describe(step.fault) + ")");
        }
        // A CR LF counts once, at its LF.
        if (text[i] == '\n' || (text[i] == '\r' && line_end_length(text, i) == 1)) ++line;
        i += step.length;
    }
}

// Reads the rows of a CSV text. Between rows and in unquoted fields LF, CR LF and a lone CR all
// end a row, as in a text file read with universal line ends. Inside a quoted field a CR LF is a
// line break written by an editor that ends its lines so, and becomes LF; a lone CR is a character
// of the string and is kept: the export quotes a string holding one, and never writes a raw LF
// inside a field, so a CR of a string comes back as it went out.
class CsvReader {
public:
    explicit CsvReader(std::string_view csv) : text(csv) {}

    std::vector<std::string> first_fields() {
        std::vector<std::string> out;
        while (pos < text.size()) {
            if (const size_t end = line_end_length(text, pos)) {  // an empty line is no row
                pos += end;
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
            if (const size_t end = line_end_length(text, pos)) {
                pos += end;
                ++line;
                break;
            }
            // Otherwise a comma: another field follows (possibly empty, at the row's end).
            ++pos;
            if (pos >= text.size()) break;
            if (const size_t end = line_end_length(text, pos)) {
                pos += end;
                ++line;
                break;
            }
        }
        return std::move(*first);
    }

    bool at_field_end() const { return pos >= text.size() || text[pos] == ',' || line_end_length(text, pos) > 0; }

    // Reads one field and stops at the comma, line end or end of text that follows it.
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
                if (c == '\r' && pos < text.size() && text[pos] == '\n') {
                    field += '\n';
                    ++pos;
                    ++line;
                    continue;
                }
                if (c == '\n' || c == '\r') ++line;
                field += c;
            }
            if (!at_field_end()) csv_fail(line, "text follows the closing double quote of a field");
            return field;
        }
        // A double quote inside a field that does not start with one is a character of the text,
        // as hand-edited files often hold (5" disk).
        while (!at_field_end()) field += text[pos++];
        return field;
    }

    std::string_view text;
    size_t pos = 0;
    size_t line = 1;
};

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
    check_utf8(csv);
    std::vector<std::string> strings = CsvReader(csv).first_fields();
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
