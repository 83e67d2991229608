/*
 * Checks and edits the entries of the map background list, and counts how many entries name a
 * given file. Every editing method validates names through is_valid_name before it touches
 * `level`, so a failed call leaves the list as it was. The find_* counters share same_name, which
 * ignores only ASCII letter case.
 */
#include "lanternox_files/bg_list/bg_list.h"

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

namespace {

// Lengths are compared first. After that only 'A' to 'Z' are folded to lower case and every other
// byte must match exactly, so "Tb00" and "TB00" match while "Tb00" and "Tb0" do not.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

void check_entry(const BgListEntry& entry) {
    // An empty required name fails here, because is_valid_name rejects length 0.
    for (const std::string* name : {&entry.bma_name, &entry.bpc_name, &entry.bpl_name}) {
        if (!BgList::is_valid_name(*name)) throw UserValueError("Invalid map background file name: \"" + *name + "\"");
    }
    // Empty slots (nullopt) are skipped. Only slots that hold a name are checked.
    for (const auto& name : entry.bpa_names) {
        if (name && !BgList::is_valid_name(*name)) {
            throw UserValueError("Invalid animated tiles file name: \"" + *name + "\"");
        }
    }
}

}  // namespace

bool BgList::is_valid_name(std::string_view name) {
    // 255 is the largest length the u8 length prefix of the file format can hold.
    if (name.empty() || name.size() > 255) return false;
    for (char c : name) {
        // 0x21 to 0x7e excludes spaces and control bytes. Slashes are refused because names become
        // ROM paths.
        if (c < 0x21 || c > 0x7e || c == '/' || c == '\\') return false;
    }
    return true;
}

void BgList::add_level(const BgListEntry& entry) {
    check_entry(entry);
    level.push_back(entry);
}

void BgList::set_level(size_t index, const BgListEntry& entry) {
    // The index is checked before the entry, so an index past the end reports Error even when the
    // entry is also invalid.
    if (index >= level.size()) throw Error("map background list has no entry " + std::to_string(index));
    check_entry(entry);
    level[index] = entry;
}

void BgList::set_level_bpa(size_t index, size_t slot, const std::optional<std::string>& name) {
    if (index >= level.size()) throw Error("map background list has no entry " + std::to_string(index));
    if (slot >= BG_LIST_BPA_SLOTS) throw Error("map backgrounds have no animated tiles slot " + std::to_string(slot));
    // A nullopt clears the slot without any check.
    if (name && !is_valid_name(*name)) throw UserValueError("Invalid animated tiles file name: \"" + *name + "\"");
    level[index].bpa_names[slot] = name;
}

size_t BgList::find_bma(std::string_view name) const {
    size_t count = 0;
    // Each match adds a bool (0 or 1), so duplicate names in several entries are each counted.
    for (const auto& e : level) count += same_name(e.bma_name, name);
    return count;
}

size_t BgList::find_bpc(std::string_view name) const {
    size_t count = 0;
    for (const auto& e : level) count += same_name(e.bpc_name, name);
    return count;
}

size_t BgList::find_bpl(std::string_view name) const {
    size_t count = 0;
    for (const auto& e : level) count += same_name(e.bpl_name, name);
    return count;
}

size_t BgList::find_bpa(std::string_view name) const {
    size_t count = 0;
    for (const auto& e : level) {
        // Every slot counts, so one entry naming the same file in two slots adds 2.
        for (const auto& slot : e.bpa_names) count += slot && same_name(*slot, name);
    }
    return count;
}

std::string BgList::to_string() const {
    return "BgList(" + std::to_string(level.size()) + " entries)";
}

}  // namespace lanternox_files
