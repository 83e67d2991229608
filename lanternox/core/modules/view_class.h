#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>

namespace Gtk {
class Widget;
}

namespace lanternox {

class AbstractModule;
class AbstractController;
class ItemData;
class ViewClass;

// A view that is shown: a page widget, or an older controller. Kind tests are dynamic_cast on it.
using OpenView = std::variant<Gtk::Widget*, AbstractController*>;

// What a view was built from: its view class and the item data it was given. Known for views
// built through a ViewClass; both are null for views made any other way (or for no view).
struct ViewOrigin {
    const ViewClass* view_class = nullptr;
    const ItemData* item_data = nullptr;
};
ViewOrigin view_origin(const OpenView& view);

// Describes one view class: its name (help links, the presence and crash reports read it) and how
// to build a view of it for a module and an item. Tree rows point at these descriptors, so each
// view class keeps one of them for the whole run (a function-local static).
class ViewClass {
public:
    enum class Kind { WIDGET, CONTROLLER };
    using WidgetFactory = std::function<std::unique_ptr<Gtk::Widget>(AbstractModule&, const ItemData&)>;
    using ControllerFactory = std::function<std::unique_ptr<AbstractController>(AbstractModule&, const ItemData&)>;

    static ViewClass widget(std::string name, WidgetFactory factory);
    static ViewClass controller(std::string name, ControllerFactory factory);

    // A page class `Page` with a static class_name() and a static create(Module&, const ItemData&)
    // that returns the new page (a pointer the caller owns, or a unique_ptr).
    template <typename Page, typename Module>
    static ViewClass page() {
        return widget(Page::class_name(), [](AbstractModule& module, const ItemData& item_data) {
            return std::unique_ptr<Gtk::Widget>(as_widget(Page::create(cast_module<Module>(module), item_data)));
        });
    }
    // An older controller class `C` with a static class_name() and a constructor (Module&, const ItemData&).
    template <typename C, typename Module>
    static ViewClass controller_class() {
        return controller(C::class_name(), [](AbstractModule& module, const ItemData& item_data) {
            return std::unique_ptr<AbstractController>(std::make_unique<C>(cast_module<Module>(module), item_data));
        });
    }

    const std::string& name() const { return class_name; }
    Kind kind() const { return view_kind; }
    bool is_widget() const { return view_kind == Kind::WIDGET; }
    bool is_controller() const { return view_kind == Kind::CONTROLLER; }

    // Build a view; failures of the view's constructor pass through. Asking a descriptor for the
    // other kind, or a factory that builds nothing, throws std::logic_error("Invalid view object.").
    std::unique_ptr<Gtk::Widget> create_widget(AbstractModule& module, const ItemData& item_data) const;
    std::unique_ptr<AbstractController> create_controller(AbstractModule& module, const ItemData& item_data) const;

    // Module classes are told apart by dynamic_cast; a view given another module's instance is a
    // programming error (std::logic_error naming both).
    template <typename Module>
    static Module& cast_module(AbstractModule& module) {
        auto* typed = dynamic_cast<Module*>(&module);
        if (!typed) fail_module_type(Module::class_name(), module);
        return *typed;
    }

private:
    ViewClass(std::string name, Kind kind, WidgetFactory widget_factory, ControllerFactory controller_factory);
    [[noreturn]] static void fail_module_type(const std::string& expected, const AbstractModule& module);
    template <typename P>
    static auto* as_widget(P* page) {
        return page;
    }
    template <typename P>
    static auto* as_widget(std::unique_ptr<P> page) {
        return page.release();
    }

    std::string class_name;
    Kind view_kind;
    WidgetFactory widget_factory;
    ControllerFactory controller_factory;
};

}  // namespace lanternox
