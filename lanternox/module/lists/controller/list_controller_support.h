#pragma once

// Template parts of ListBaseController that need gtkmm's headers; included by the controllers'
// sources only.

#include <glibmm/object.h>
#include <gtkmm/builder.h>

#include <stdexcept>
#include <string>

#include "lanternox/module/lists/controller/list_base_controller.h"

namespace lanternox::lists {

template <typename W>
W& ListBaseController::object_as(GObject* object) {
    // The builder keeps the object alive; the reference taken here is given back at once.
    const Glib::RefPtr<Glib::Object> wrapped = Glib::wrap(object, true);
    auto* typed = dynamic_cast<W*>(wrapped.get());
    if (typed == nullptr) throw std::logic_error("A handler of the builder file names an object of another kind.");
    return *typed;
}

template <typename W>
W* ListBaseController::widget(const char* id) const {
    W* found = nullptr;
    builder->get_widget(id, found);
    if (found == nullptr) throw std::logic_error(std::string("The builder file has no widget ") + id + ".");
    return found;
}

template <typename W>
Glib::RefPtr<W> ListBaseController::object(const char* id) const {
    auto found = Glib::RefPtr<W>::cast_dynamic(builder->get_object(id));
    if (!found) throw std::logic_error(std::string("The builder file has no object ") + id + ".");
    return found;
}

}  // namespace lanternox::lists
