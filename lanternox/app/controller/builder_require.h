#pragma once

#include <string>

#include <glibmm/refptr.h>

#include "lanternox/core/types/assertion_error.h"
#include "lanternox/core/ui/ui_utils.h"

namespace lanternox {

// The builder's widget `name`, for the main window's parts that cannot work without it: a missing
// widget throws whatever the builder-assert switch says.
template <typename T>
T& require(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& name) {
    auto* widget = builder_get_assert<T>(builder, name);
    if (widget == nullptr) throw AssertionError("lanternox.glade lacks the widget '" + name + "'.");
    return *widget;
}

}  // namespace lanternox
