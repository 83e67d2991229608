/*
 * Checks that `lxbase::demangle` turns mangled names into source spelling and returns any other
 * string unchanged. Also checks that `lxbase::type_name` gives full names with namespaces and
 * template arguments.
 */
#include "base/demangle.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace demangle_probe {
// These sit in a named namespace, so their expected names below do not depend on the anonymous
// test namespace.
struct Probe {};
template <typename T>
struct Box {};
}  // namespace demangle_probe

namespace {

TEST(Demangle, GivesTheSourceSpellingOrTheNameAsItWas) {
    struct Case {
        const char* name;
        const char* readable;
    };
    // Besides real mangled names, the list has a truncated prefix, plain words and the empty
    // string; each of these must come back as given.
    for (const Case& c : {Case{"_ZN3foo3barEv", "foo::bar()"}, Case{"_ZN6lxbase3hexEm", "lxbase::hex(unsigned long)"},
                          Case{"i", "int"}, Case{"main", "main"}, Case{"_Z", "_Z"}, Case{"not a symbol", "not a symbol"},
                          Case{"", ""}}) {
        EXPECT_EQ(lxbase::demangle(c.name), c.readable) << c.name;
    }
}

TEST(Demangle, TypeNameHasTheNamespacesAndTemplateArguments) {
    EXPECT_EQ(lxbase::type_name(typeid(demangle_probe::Probe)), "demangle_probe::Probe");
    EXPECT_EQ(lxbase::type_name(typeid(demangle_probe::Box<demangle_probe::Probe>)),
              "demangle_probe::Box<demangle_probe::Probe>");
    EXPECT_EQ(lxbase::type_name(typeid(int)), "int");
}

}  // namespace
