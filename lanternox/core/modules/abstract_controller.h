#pragma once

#include <filesystem>
#include <string>

#include <glibmm/refptr.h>

#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
class Widget;
}  // namespace Gtk

namespace lanternox {

class AbstractModule;
class ViewClass;

// The older kind of view: a controller that loads a builder file beside its code and hands out one
// of its widgets. Newer views are page widgets (see ViewClass).
class AbstractController {
public:
    // Must not touch widgets: under a thread-based task configuration it may run off the main thread.
    AbstractController(AbstractModule& module, ItemData item_data);
    virtual ~AbstractController();
    AbstractController(const AbstractController&) = delete;
    AbstractController& operator=(const AbstractController&) = delete;

    // Runs right after construction inside the view-loading task; no widget work either.
    virtual void async_init() {}
    // The widget to show; called on the main thread once the controller was built.
    virtual Gtk::Widget* get_view() = 0;
    // Destroys every widget of the controller's builder except switches, its top-level windows
    // included (their C++ wrappers are deleted: never own them elsewhere). Safe to call twice.
    virtual void unload();

    // The view class this controller was built through, or null when built directly.
    const ViewClass* view_class() const { return built_as; }
    // The item data the controller shows.
    const ItemData& get_item_data() const { return item_data; }

    // Loads `builder_file_name` from the folder of `code_file` (pass __FILE__, so the builder file
    // lies beside the controller's code), with its texts translated.
    static Glib::RefPtr<Gtk::Builder> get_builder(const std::filesystem::path& code_file,
                                                  const std::string& builder_file_name);

protected:
    AbstractModule& module;
    ItemData item_data;
    // The builder whose widgets unload() destroys; set by the controller when it loads one.
    Glib::RefPtr<Gtk::Builder> builder;

private:
    friend class ViewClass;
    const ViewClass* built_as = nullptr;
    bool unloaded = false;
};

}  // namespace lanternox
