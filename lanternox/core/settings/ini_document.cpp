/*
 * Parses INI text line by line into an ordered list of sections, each an ordered list of
 * lower-cased key and value pairs, and writes that list back out as text. read, get and set find
 * sections by exact name through find_section and compare keys only after lowering them, so all
 * three agree on what counts as the same key. fail reports each fault with its one-based line
 * number.
 */
#include "lanternox/core/settings/ini_document.h"

#include <algorithm>

#include "lanternox_files/core/errors.h"

namespace lanternox {

namespace {

// Trims ASCII whitespace from both ends; text made only of blanks gives an empty view.
std::string_view strip(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(blanks);
    return text.substr(begin, end - begin + 1);
}

// Lowers ASCII letters only; every other byte, including those of UTF-8 sequences, passes through
// unchanged.
std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return result;
}

[[noreturn]] void fail(size_t line_number, const std::string& what) {
    throw lanternox_files::FormatError("INI", "line " + std::to_string(line_number) + ": " + what);
}

}  // namespace

void IniDocument::read(std::string_view text) {
    Entries* current = nullptr;
    size_t line_number = 0;
    // Each pass takes one line off the front of text; a last line without a newline is taken
    // whole, and a trailing newline ends the loop without an extra empty line.
    while (!text.empty()) {
        ++line_number;
        size_t end = text.find('\n');
        std::string_view line = strip(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        // Needs a bracket at each end and at least one character between them, so "[]" falls
        // through to the malformed-header error below; the name keeps any blanks inside the
        // brackets and is not lowered.
        if (line.front() == '[' && line.back() == ']' && line.size() > 2) {
            std::string name(line.substr(1, line.size() - 2));
            if (find_section(name) != nullptr) fail(line_number, "section '" + name + "' appears twice");
            sections.emplace_back(name, Entries{});
            // Re-pointed after every append, since emplace_back may move the earlier sections and
            // leave an older pointer dangling.
            current = &sections.back().second;
            continue;
        }
        if (line.front() == '[') fail(line_number, "a malformed section header");
        if (current == nullptr) fail(line_number, "an entry before the first section header");
        // The first '=' or ':' splits the line, so "a:b = c" gives key "a" and value "b = c".
        size_t delimiter = line.find_first_of("=:");
        if (delimiter == std::string_view::npos) fail(line_number, "a line that is no 'key = value'");
        std::string key = lower(strip(line.substr(0, delimiter)));
        if (key.empty()) fail(line_number, "an entry without a key");
        auto same_key = [&](const auto& entry) { return entry.first == key; };
        // Duplicates are checked after lowering, so "Name" and "name" in one section count as the
        // same key.
        if (std::any_of(current->begin(), current->end(), same_key))
            fail(line_number, "key '" + key + "' appears twice");
        current->emplace_back(key, std::string(strip(line.substr(delimiter + 1))));
    }
}

std::string IniDocument::write() const {
    std::string out;
    for (const auto& [name, entries] : sections) {
        out += "[" + name + "]\n";
        for (const auto& [key, value] : entries) out += key + " = " + value + "\n";
        out += "\n";
    }
    return out;
}

IniDocument::Entries* IniDocument::find_section(const std::string& name) {
    auto it = std::find_if(sections.begin(), sections.end(), [&](const auto& s) { return s.first == name; });
    return it == sections.end() ? nullptr : &it->second;
}

const IniDocument::Entries* IniDocument::find_section(const std::string& name) const {
    // Reuses the non-const search, which only reads the sections.
    return const_cast<IniDocument*>(this)->find_section(name);
}

bool IniDocument::has(const std::string& section, const std::string& key) const {
    return get(section, key).has_value();
}

std::optional<std::string> IniDocument::get(const std::string& section, const std::string& key) const {
    const Entries* entries = find_section(section);
    if (entries == nullptr) return std::nullopt;
    std::string wanted = lower(key);
    for (const auto& [name, value] : *entries) {
        if (name == wanted) return value;
    }
    return std::nullopt;
}

void IniDocument::set(const std::string& section, const std::string& key, const std::string& value) {
    if (value.find_first_of("\r\n") != std::string::npos) {
        throw lanternox_files::UserValueError("A setting cannot hold a line break: '" + key + "' in [" + section +
                                              "].");
    }
    Entries* entries = find_section(section);
    if (entries == nullptr) {
        sections.emplace_back(section, Entries{});
        entries = &sections.back().second;
    }
    std::string name = lower(key);
    // An existing key is updated in place and keeps its position; a new key goes to the end of its
    // section.
    for (auto& [existing, old_value] : *entries) {
        if (existing == name) {
            old_value = value;
            return;
        }
    }
    entries->emplace_back(name, value);
}

}  // namespace lanternox
