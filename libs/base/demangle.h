#pragma once

#include <string>
#include <typeinfo>

namespace lxbase {

// The source spelling of a compiler-mangled name ("_ZN3foo3barEv" -> "foo::bar()", "i" -> "int").
// A name that does not demangle comes back as it was.
std::string demangle(const char* mangled);

// The readable name of a type, with its namespaces ("lxbase::Error").
std::string type_name(const std::type_info& type);

}  // namespace lxbase
