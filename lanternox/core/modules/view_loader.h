#pragma once

#include <exception>
#include <memory>

#include "lanternox/core/tasks/async_task_delegator.h"
#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Widget;
}

namespace lanternox {

class AbstractModule;
class AbstractController;
class ViewClass;

// A view the loader built: the page widget or the older controller (its widget comes from get_view()),
// and the view class it was built by.
struct LoadedView {
    const ViewClass* view_class = nullptr;
    std::unique_ptr<Gtk::Widget> widget{};
    std::unique_ptr<AbstractController> controller{};
};

// What the view loader reports to, on the main loop; the main window implements it.
class ViewLoaderHost {
public:
    virtual ~ViewLoaderHost() = default;
    virtual void on_view_loaded(AbstractModule& module, LoadedView view, const ItemData& item_data) = 0;
    // Building the view, or the controller's async_init, failed.
    virtual void on_view_loaded_error(std::exception_ptr error) = 0;

    // Expires with the host: a load still queued when its host (and with it the project and its
    // modules) is gone builds and reports nothing.
    std::weak_ptr<const void> alive_token() const { return alive; }

private:
    std::shared_ptr<const void> alive = std::make_shared<bool>(true);
};

// The view-loading task: builds a view of `view_class` for the module and the item inside the
// profiling transaction "<module class>/<view class>" (tag item-data), and reports the result or the
// failure to `host`. Both must outlive the task.
//
// A missing view class, or a descriptor that builds nothing, is reported as a failure too, so the
// main window never waits for a view that cannot come.
Task load_view(AbstractModule& module, const ViewClass* view_class, ItemData item_data, ViewLoaderHost& host);

// Hands load_view to the task runner, which runs it on the main thread, where widgets live.
void start_view_load(AbstractModule& module, const ViewClass* view_class, ItemData item_data, ViewLoaderHost& host);

}  // namespace lanternox
