/*
 * Builds page widgets and older controllers from a view-class descriptor and marks each result
 * with where it came from. A page gets a heap WidgetOrigin stored under a shared quark, which GLib
 * frees when the widget goes; a controller gets built_as set. view_origin reads either mark back
 * from an OpenView, or returns nulls.
 */
#include "lanternox/core/modules/view_class.h"

#include <stdexcept>

#include <glibmm/quark.h>
#include <gtkmm/widget.h>

#include "lanternox/core/modules/abstract_controller.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/types/item_data.h"

namespace lanternox {

namespace {

// Attached to page widgets built through a view class, so code that only sees the widget (event
// listeners, crash reports) can tell which class and item it shows.
struct WidgetOrigin {
    const ViewClass* view_class;
    ItemData item_data;
};

// create_widget stores and view_origin reads under this same key, so it is built once on first use
// and then shared.
const Glib::Quark& widget_origin_key() {
    static const Glib::Quark key("lanternox-view-origin");
    return key;
}

}  // namespace

ViewClass::ViewClass(std::string name, Kind kind, WidgetFactory make_widget, ControllerFactory make_controller)
    : class_name(std::move(name)),
      view_kind(kind),
      widget_factory(std::move(make_widget)),
      controller_factory(std::move(make_controller)) {}

ViewClass ViewClass::widget(std::string name, WidgetFactory factory) {
    return {std::move(name), Kind::WIDGET, std::move(factory), {}};
}

ViewClass ViewClass::controller(std::string name, ControllerFactory factory) {
    return {std::move(name), Kind::CONTROLLER, {}, std::move(factory)};
}

std::unique_ptr<Gtk::Widget> ViewClass::create_widget(AbstractModule& module, const ItemData& item_data) const {
    // The kind is checked before any factory runs, so a descriptor of the other kind never builds
    // anything; an empty std::function fails here too.
    if (!is_widget() || !widget_factory) throw std::logic_error("Invalid view object.");
    auto view = widget_factory(module, item_data);
    if (!view) throw std::logic_error("Invalid view object.");
    // The origin keeps its own copy of item_data, so the pointer view_origin hands out lives as
    // long as the widget; `this` stays valid because descriptors live for the whole run.
    view->set_data(widget_origin_key(), new WidgetOrigin{this, item_data},
                   [](void* origin) { delete static_cast<WidgetOrigin*>(origin); });
    return view;
}

std::unique_ptr<AbstractController> ViewClass::create_controller(AbstractModule& module,
                                                                 const ItemData& item_data) const {
    if (!is_controller() || !controller_factory) throw std::logic_error("Invalid view object.");
    auto controller = controller_factory(module, item_data);
    if (!controller) throw std::logic_error("Invalid view object.");
    controller->built_as = this;
    return controller;
}

ViewOrigin view_origin(const OpenView& view) {
    if (const auto* const* controller = std::get_if<AbstractController*>(&view)) {
        // A null controller, or one that reports no view class, has no origin: both fields stay
        // null.
        if (*controller == nullptr || (*controller)->view_class() == nullptr) return {};
        return {(*controller)->view_class(), &(*controller)->get_item_data()};
    }
    auto* widget = std::get<Gtk::Widget*>(view);
    if (widget == nullptr) return {};
    // get_data gives null for widgets never built through create_widget, which then yield an empty
    // origin.
    const auto* origin = static_cast<const WidgetOrigin*>(widget->get_data(widget_origin_key()));
    if (origin == nullptr) return {};
    return {origin->view_class, &origin->item_data};
}

void ViewClass::fail_module_type(const std::string& expected, const AbstractModule& module) {
    throw std::logic_error("A view of " + expected + " was given the module " + module.module_class_name() + ".");
}

}  // namespace lanternox
