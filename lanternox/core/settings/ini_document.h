#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanternox {

// The INI text of the settings file: "[Section]" headers and "key = value" lines. Sections and keys
// keep the order in which they were first read or set; section names are matched exactly, key names
// without regard to ASCII case (they are stored in lower case). Values are plain text: no
// interpolation, no escaping, no continuation lines.
class IniDocument {
public:
    // Adds the entries of `text` to this document. Throws lxbase::FormatError at the first line that
    // is neither blank, a comment ("#" or ";"), a section header nor a "key = value" (or "key: value")
    // line inside a section, and at a section or key that appears twice; what was read before that
    // line stays.
    void read(std::string_view text);
    std::string write() const;

    bool has(const std::string& section, const std::string& key) const;
    std::optional<std::string> get(const std::string& section, const std::string& key) const;
    // Creates the section when missing. A value with a line break could not be read back as one
    // value, so it is refused with lanternox_files::UserValueError and nothing changes.
    void set(const std::string& section, const std::string& key, const std::string& value);

    using Entries = std::vector<std::pair<std::string, std::string>>;
    using Sections = std::vector<std::pair<std::string, Entries>>;
    // Every section with its entries, in file order.
    const Sections& all() const { return sections; }

private:
    Entries* find_section(const std::string& name);
    const Entries* find_section(const std::string& name) const;

    Sections sections;
};

}  // namespace lanternox
