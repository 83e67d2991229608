/*
 * Turns dungeon validator errors into proposed repairs, applies those repairs to a dungeon list
 * and the module's floor lists, and wraps text into short lines. dungeon_error_solution and
 * apply_dungeon_fix both switch on the error's dynamic type. For unused floors they share the same
 * two checks, so the proposed text matches the branch the fix takes. apply_dungeon_fix refuses any
 * change whose result would not fit a byte and reports whether it changed anything. wrap_text
 * splits UTF-8 text into code points, groups them into blank runs and word pieces, and fills lines
 * greedily.
 */
#include "lanternox/module/dungeon/dungeon_fixes.h"

#include <algorithm>
#include <cctype>

#include "lanternox/module/dungeon/module.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/dungeon_data/dungeon_validator.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"

namespace lanternox::dungeon {

using lanternox_files::_;
namespace lf = lanternox_files;

namespace {

// The one known game dungeon whose floor list ends with a floor it does not use.
bool fixes_is_special_unused_floor_case(const lf::DungeonMissingFloorError& e) {
    // Every value must match and the unused list must be exactly the one floor; any other dungeon
    // takes the general branches.
    return e.dungeon_id == 61 && e.dungeon->mappa_index == 52 && e.dungeon->start_after == 18 &&
           e.floors_in_mappa_not_referenced == std::vector<int>{19};
}

// Unused floors before the dungeon's first floor. The validator reports unused floors for the
// dungeon whose floors come last in the list: for a dungeon alone in its list these lead the list;
// in a group they are gaps between the dungeons or before the first, which no fix mends.
bool fixes_has_floors_before(const lf::DungeonMissingFloorError& e) {
    const auto& unused = e.floors_in_mappa_not_referenced;
    // Example: start_after 5 with unused floors {0,1,2,3,4} gives true, while unused floors {9,10}
    // after the dungeon give false.
    return std::any_of(unused.begin(), unused.end(), [&](int floor) { return floor < e.dungeon->start_after; });
}

// The bounds every fix checks before writing a dungeon field.
bool fixes_fits_u8(int value) {
    return value >= 0 && value <= 255;
}

// Code points of UTF-8 text; a byte that starts no sequence stands for itself.
std::vector<std::string> fixes_code_points(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte sets the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
        // 11110xxx gives 4, and anything else counts as 1. Example: "é" is 0xC3 0xA9, and 0xC3>>5
        // == 6, so it is a two-byte point.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A sequence cut off at the end of the text keeps only the bytes that remain, so substr
        // never runs past the end.
        length = std::min(length, text.size() - i);
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

bool fixes_is_word_char(const std::string& cp) {
    // Any multi-byte code point counts as a word character, so hyphens between non-ASCII letters
    // also allow breaks.
    return cp.size() > 1 || std::isalnum(static_cast<unsigned char>(cp[0])) || cp[0] == '_';
}

}  // namespace

std::string dungeon_error_solution(const lf::DungeonValidatorError& error) {
    if (dynamic_cast<const lf::InvalidFloorListReferencedError*>(&error)) {
        return _("Create a new floor list with one empty floor for this dungeon.");
    }
    if (dynamic_cast<const lf::InvalidFloorReferencedError*>(&error)) {
        return _("Correct the floor count for this dungeon. If no floor exists, generate one.");
    }
    if (dynamic_cast<const lf::FloorReusedError*>(&error)) {
        return _("Create a new floor list with one empty floor for this dungeon.");
    }
    if (const auto* missing = dynamic_cast<const lf::DungeonMissingFloorError*>(&error)) {
        if (fixes_is_special_unused_floor_case(*missing)) return _("Remove the unused floor.");
        if (fixes_has_floors_before(*missing)) {
            return _("Start the dungeon at the first floor of its list and add the unused floors to it.");
        }
        return _("Add the remaining floors to the dungeon.");
    }
    return "???";
}

// Sorts its own copy. Example: {7,5,6} becomes {5,6,7} and passes, while {5,7} fails; a duplicate
// fails because 5,5 is not 5+1, and an empty or single-value list passes.
bool check_consecutive(std::vector<int> values) {
    std::sort(values.begin(), values.end());
    for (size_t i = 1; i < values.size(); ++i) {
        if (values[i] != values[i - 1] + 1) return false;
    }
    return true;
}

bool apply_dungeon_fix(DungeonModule& module, std::vector<lf::DungeonDefinition>& list,
                       const lf::DungeonValidatorError& error) {
    // The error's id indexes list; an id outside it changes nothing.
    if (error.dungeon_id < 0 || static_cast<size_t>(error.dungeon_id) >= list.size()) return false;
    auto& d = list[static_cast<size_t>(error.dungeon_id)];
    // own is read for the old values and d is the entry that gets written; because the error
    // points into list, both may be the same object.
    const auto& own = *error.dungeon;
    if (const auto* total = dynamic_cast<const lf::DungeonTotalFloorCountInvalidError*>(&error)) {
        if (!fixes_fits_u8(total->expected_floor_count_in_group)) return false;
        d.number_floors_in_group = total->expected_floor_count_in_group;
        return true;
    }
    if (dynamic_cast<const lf::InvalidFloorListReferencedError*>(&error) ||
        dynamic_cast<const lf::FloorReusedError*>(&error)) {
        // The new list's index must fit before the list is made.
        if (!fixes_fits_u8(static_cast<int>(module.get_mappa()->floor_lists.size()))) return false;
        d.mappa_index = module.mappa_generate_and_insert_new_floor_list();
        // The dungeon then covers only the single floor of the new list.
        d.start_after = 0;
        d.number_floors = 1;
        d.number_floors_in_group = 1;
        return true;
    }
    auto mappa = module.get_mappa();
    if (dynamic_cast<const lf::InvalidFloorReferencedError*>(&error)) {
        if (own.mappa_index < 0 || static_cast<size_t>(own.mappa_index) >= mappa->floor_lists.size()) return false;
        // Counts the floors left in the list from start_after on. Example: a list of 12 floors
        // with start_after 4 gives 8; when nothing is left, a new floor is added instead and the
        // count becomes 1.
        const int v = static_cast<int>(mappa->floor_lists[static_cast<size_t>(own.mappa_index)].size()) - own.start_after;
        if (v > 0) {
            if (!fixes_fits_u8(v)) return false;
            d.number_floors = v;
        } else {
            mappa->add_floor_to_floor_list(static_cast<size_t>(own.mappa_index), module.mappa_generate_new_floor());
            d.number_floors = 1;
        }
        return true;
    }
    if (const auto* missing = dynamic_cast<const lf::DungeonMissingFloorError*>(&error)) {
        const auto& unused = missing->floors_in_mappa_not_referenced;
        // There is nothing to fix without unused floors, or when the list index lies outside the
        // floor lists.
        if (unused.empty() || own.mappa_index < 0 ||
            static_cast<size_t>(own.mappa_index) >= mappa->floor_lists.size()) {
            return false;
        }
        const auto list_index = static_cast<size_t>(own.mappa_index);
        if (fixes_is_special_unused_floor_case(*missing)) {
            // Rebuilds the list without the unused positions: the kept floors are collected first,
            // the list is emptied, and the kept floors are added back in order through MappaBin.
            auto& floors = mappa->floor_lists[list_index];
            lf::MappaBin::FloorList kept;
            for (size_t i = 0; i < floors.size(); ++i) {
                if (std::find(unused.begin(), unused.end(), static_cast<int>(i)) == unused.end()) {
                    kept.push_back(floors[i]);
                }
            }
            while (!floors.empty()) mappa->remove_floor_from_floor_list(list_index, 0);
            for (auto& floor : kept) mappa->add_floor_to_floor_list(list_index, floor);
            return true;
        }
        if (fixes_has_floors_before(*missing)) {
            // Only for a dungeon alone in its list, which then takes every floor of the list: the
            // unused floors are kept, as the fix for unused floors after a dungeon keeps them.
            const int users = static_cast<int>(std::count_if(list.begin(), list.end(), [&](const auto& other) {
                return other.mappa_index == own.mappa_index;
            }));
            const int floors = static_cast<int>(mappa->floor_lists[list_index].size());
            // users counts every dungeon on this list, this one included, so a group sharing the
            // list is refused.
            if (users != 1 || !fixes_fits_u8(floors)) return false;
            d.start_after = 0;
            d.number_floors = floors;
            d.number_floors_in_group = floors;
            return true;
        }
        // General case: the unused floors must directly follow the dungeon's last floor with no
        // gaps. Example: start_after 2, number_floors 5 and unused {7,8,9} give smallest 7 == 2+5,
        // so the count becomes 9-2+1 = 8.
        const int smallest = *std::min_element(unused.begin(), unused.end());
        const int largest = *std::max_element(unused.begin(), unused.end());
        if (smallest != own.start_after + own.number_floors || !check_consecutive(unused)) return false;
        const int count = largest - d.start_after + 1;
        if (!fixes_fits_u8(count)) return false;
        d.number_floors = count;
        return true;
    }
    return false;
}

std::string wrap_text(const std::string& text, size_t width) {
    // Chunks: runs of blanks, and words split after their inner hyphens.
    std::vector<std::vector<std::string>> chunks;
    auto cps = fixes_code_points(text);
    for (auto& cp : cps) {
        // Every single-byte whitespace becomes a blank, so tabs and line breaks in the input break
        // lines just as spaces do.
        if (cp.size() == 1 && std::isspace(static_cast<unsigned char>(cp[0]))) cp = " ";
    }
    for (size_t i = 0; i < cps.size();) {
        std::vector<std::string> chunk;
        if (cps[i] == " ") {
            while (i < cps.size() && cps[i] == " ") chunk.push_back(cps[i++]);
        } else {
            while (i < cps.size() && cps[i] != " ") {
                chunk.push_back(cps[i++]);
                // A hyphen ends the chunk when a word character comes before and after it:
                // "well-known" gives the chunks "well-" and "known", while "-x" and "a-" stay
                // whole.
                if (chunk.back() == "-" && chunk.size() > 1 && fixes_is_word_char(chunk[chunk.size() - 2]) &&
                    i < cps.size() && fixes_is_word_char(cps[i])) {
                    break;
                }
            }
        }
        chunks.push_back(std::move(chunk));
    }
    auto blank = [](const std::vector<std::string>& chunk) { return !chunk.empty() && chunk.front() == " "; };

    std::vector<std::string> lines;
    size_t next = 0;
    while (next < chunks.size()) {
        // Blank runs at a line start are skipped, which drops leading blanks.
        if (blank(chunks[next])) {
            ++next;
            continue;
        }
        std::vector<std::string> line;
        // Width counts code points, not bytes, and blank runs count toward it; chunks are added
        // only while each one fits whole.
        while (next < chunks.size() && line.size() + chunks[next].size() <= width) {
            line.insert(line.end(), chunks[next].begin(), chunks[next].end());
            ++next;
        }
        // A word longer than a whole line is split. Example: at width 4 on an empty line,
        // "abcdefgh" gives "abcd" and leaves "efgh" for the next line; an empty line always takes
        // at least one code point, so the loop advances even at width 0.
        if (next < chunks.size() && chunks[next].size() > width && !blank(chunks[next])) {
            const size_t room = std::max<size_t>(width > line.size() ? width - line.size() : 0, line.empty() ? 1 : 0);
            auto& word = chunks[next];
            line.insert(line.end(), word.begin(), word.begin() + static_cast<long>(room));
            word.erase(word.begin(), word.begin() + static_cast<long>(room));
        }
        while (!line.empty() && line.back() == " ") line.pop_back();
        std::string joined;
        for (const auto& cp : line) joined += cp;
        if (!joined.empty()) lines.push_back(std::move(joined));
    }
    std::string out;
    // Lines are joined with "\n" between them and none after the last.
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

}  // namespace lanternox::dungeon
