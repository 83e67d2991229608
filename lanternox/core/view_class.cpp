/*
 * Describes how to build one kind of view. A ViewClass carries a name and either a widget factory
 * or a controller factory, set through the widget() or controller() constructors. The create calls
 * check that the kind matches and that the factory produced an object, and they throw
 * std::logic_error otherwise.
 */
#include "lanternox/core/view_class.h"

#include <stdexcept>

#include "lanternox/core/abstract_controller.h"
#include "lanternox/core/abstract_module.h"
#include "lanternox/core/item_data.h"

namespace lanternox {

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
    // Asking a controller class for a widget, or a class whose factory is empty, fails here rather
    // than calling an empty std::function.
    if (!is_widget() || !widget_factory) throw std::logic_error("Invalid view object.");
    auto view = widget_factory(module, item_data);
    if (!view) throw std::logic_error("Invalid view object.");
    return view;
}

std::unique_ptr<AbstractController> ViewClass::create_controller(AbstractModule& module,
                                                                 const ItemData& item_data) const {
    if (!is_controller() || !controller_factory) throw std::logic_error("Invalid view object.");
    auto controller = controller_factory(module, item_data);
    if (!controller) throw std::logic_error("Invalid view object.");
    // Each controller records the class that built it.
    controller->built_as = this;
    return controller;
}

// This always throws, and the message names both the expected module and the class name of the
// module that was given.
void ViewClass::fail_module_type(const std::string& expected, const AbstractModule& module) {
    throw std::logic_error("A view of " + expected + " was given the module " + module.module_class_name() + ".");
}

}  // namespace lanternox
