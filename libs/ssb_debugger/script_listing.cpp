/*
 * Turns a parsed script into text in the style of source code. script_source_text walks each
 * routine's operations in order, and parameter renders each argument through the script's own
 * tables, with quoted escaping texts and tiles writing positions. Everything is gathered in one
 * string stream and returned as a single string.
 */
#include "ssb_debugger/script_listing.h"

#include <sstream>

#include "lanternox_files/ssb/ssb.h"
#include "lanternox_files/static_data/pmd2_script_data.h"

namespace ssb_debugger {

namespace {

// Wraps text in double quotes and escapes quote, backslash and newline, so each operation stays on
// one line: a"b becomes "a\"b".
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

// Quarter tiles as the source writes them: 12, 12.5 ...
std::string tiles(uint16_t relative, uint8_t offset) {
    std::ostringstream out;
    // Adds the offset in quarters to the whole value. The stream's default formatting drops a zero
    // fraction, so relative 12 with offset 0 gives "12" and with offset 2 gives "12.5".
    out << relative + offset / 4.0;
    return out.str();
}

// Renders one argument by its kind. Each table lookup first checks the index against its table,
// and any miss or unhandled kind falls through to the "?" form at the end.
std::string parameter(const lanternox_files::Ssb& ssb, const lanternox_files::SsbOpParam& param) {
    using Kind = lanternox_files::SsbOpParamKind;
    const auto index = static_cast<size_t>(param.value);
    switch (param.kind) {
        case Kind::INTEGER:
            return std::to_string(param.value);
        case Kind::CONSTANT:
            if (param.value >= 0 && index < ssb.constants.size()) return ssb.constants[index];
            break;
        case Kind::STRING:
            // Texts come from the first entry of the strings map, indexed by the same number.
            if (param.value >= 0 && index < ssb.string_count()) return quoted(ssb.strings.begin()->second[index]);
            break;
        case Kind::POSITION_MARK:
            if (param.value >= 0 && index < ssb.position_marks.size()) {
                const auto& mark = ssb.position_marks[index];
                return "Position<" + quoted(mark.name) + ", " + tiles(mark.x_relative, mark.x_offset) + ", " +
                       tiles(mark.y_relative, mark.y_offset) + ">";
            }
            break;
    }
    // For example, a value of 7 with no matching entry prints as "?7".
    return "?" + std::to_string(param.value);
}

}  // namespace

std::string script_source_text(const lanternox_files::Ssb& ssb, const lanternox_files::Pmd2ScriptData& script_data) {
    std::ostringstream out;
    for (size_t i = 0; i < ssb.routines.size(); ++i) {
        // A newline before every routine except the first leaves one blank line between routines
        // and none after the last closing brace.
        if (i > 0) out << '\n';
        out << ssb.routine_name(i, &script_data) << " {\n";
        for (const auto& operation : ssb.routines[i].operations) {
            out << "    " << operation.op_code->name << '(';
            for (size_t p = 0; p < operation.params.size(); ++p) {
                if (p > 0) out << ", ";
                out << parameter(ssb, operation.params[p]);
            }
            out << ");\n";
        }
        out << "}\n";
    }
    return out.str();
}

}  // namespace ssb_debugger
