/*
 * Builds a view off the main loop and hands the result back to a ViewLoaderHost on the main loop.
 * load_view wraps the build in a Task, under a profiling transaction named after the module and
 * the view class. On success the view is posted to the main loop as on_view_loaded; any exception
 * is posted as on_view_loaded_error instead.
 */
#include "lanternox/core/view_loader.h"

#include <stdexcept>

#include "lanternox/core/abstract_controller.h"
#include "lanternox/core/abstract_module.h"
#include "lanternox/core/main_loop.h"
#include "lanternox/core/profiling.h"
#include "lanternox/core/view_class.h"

namespace lanternox {

namespace {

LoadedView build(AbstractModule& module, const ViewClass& view_class, const ItemData& item_data) {
    LoadedView view{.view_class = &view_class};
    if (view_class.is_widget()) {
        view.widget = view_class.create_widget(module, item_data);
    } else {
        view.controller = view_class.create_controller(module, item_data);
        // A controller starts its asynchronous set-up here, while still inside the task.
        view.controller->async_init();
    }
    return view;
}

}  // namespace

Task load_view(AbstractModule& module, const ViewClass* view_class, ItemData item_data, ViewLoaderHost& host) {
    // module and host are captured by reference, so both must outlive the task and the callbacks
    // it posts.
    return [&module, view_class, item_data = std::move(item_data), &host] {
        // std::function needs a copyable closure; the view travels to the main loop behind this.
        auto view = std::make_shared<LoadedView>();
        std::exception_ptr error;
        {
            auto transaction = record_transaction(
                module.module_class_name() + "/" + (view_class ? view_class->name() : std::string("None")),
                {{"item-data", item_data.to_string()}});
            try {
                // A null view class takes the same error path as any failing build.
                if (!view_class) throw std::logic_error("Invalid view object.");
                *view = build(module, *view_class, item_data);
            } catch (...) {
                error = std::current_exception();
            }
        }
        // The exception is caught inside the transaction's scope and is reported only after that
        // scope has closed.
        if (error) {
            post_to_main_loop([&host, error] { host.on_view_loaded_error(error); });
        } else {
            post_to_main_loop(
                [&module, &host, view, item_data] { host.on_view_loaded(module, std::move(*view), item_data); });
        }
    };
}

void start_view_load(AbstractModule& module, const ViewClass* view_class, ItemData item_data, ViewLoaderHost& host) {
    AsyncTaskDelegator::run_task(load_view(module, view_class, std::move(item_data), host), false);
}

}  // namespace lanternox
