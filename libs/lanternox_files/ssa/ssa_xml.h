#pragma once

#include <string>

#include <pugixml.hpp>

#include "lanternox_files/ssa/ssa.h"

namespace lanternox_files {

// A scene as XML, for export and import by the user: the element <Scene> with <Events> and
// <Sectors>, ids as numbers. Appends the element to `parent` and returns it.
pugi::xml_node ssa_to_xml(const Ssa& ssa, pugi::xml_node parent);

// Replaces the content of `model` by the scene of the <Scene> element `xml`, resolving ids
// through `script_data` (may be null). The XML is read and checked completely first: a missing
// or malformed element or value throws lxbase::FormatError ("SSA XML") and leaves `model`
// unchanged.
void ssa_xml_import(const pugi::xml_node& xml, Ssa& model, const Pmd2ScriptData* script_data);

namespace ssa_xml {
// The element as indented XML text with a declaration, ready to be written to a file.
std::string prettify(const pugi::xml_node& node);
}  // namespace ssa_xml

}  // namespace lanternox_files
