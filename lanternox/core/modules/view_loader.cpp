#include "lanternox/core/modules/view_loader.h"

#include <glibmm/exceptionhandler.h>

#include <stdexcept>

#include "lanternox/core/modules/abstract_controller.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/logging/profiling.h"
#include "lanternox/core/modules/view_class.h"

namespace lanternox {

namespace {

LoadedView build(AbstractModule& module, const ViewClass& view_class, const ItemData& item_data) {
    LoadedView view{.view_class = &view_class};
    if (view_class.is_widget()) {
        view.widget = view_class.create_widget(module, item_data);
    } else {
        view.controller = view_class.create_controller(module, item_data);
        view.controller->async_init();
    }
    return view;
}

}  // namespace

Task load_view(AbstractModule& module, const ViewClass* view_class, ItemData item_data, ViewLoaderHost& host) {
    return [&module, view_class, item_data = std::move(item_data), &host, alive = host.alive_token()] {
        if (alive.expired()) return;
        LoadedView view;
        std::exception_ptr error;
        {
            auto transaction = record_transaction(
                module.module_class_name() + "/" + (view_class ? view_class->name() : std::string("None")),
                {{"item-data", item_data.to_string()}});
            try {
                if (!view_class) throw std::logic_error("Invalid view object.");
                view = build(module, *view_class, item_data);
            } catch (...) {
                error = std::current_exception();
            }
        }
        // The task runs on the main thread (every task does), so the result goes to the host at
        // once: a view that a newer request overtook is dropped, its widgets destroyed, before the
        // next request's view is built. The task runner drops what escapes a task, so a failing
        // host goes to the handlers of failures in callbacks instead.
        try {
            if (error) {
                host.on_view_loaded_error(error);
            } else {
                host.on_view_loaded(module, std::move(view), item_data);
            }
        } catch (...) {
            Glib::exception_handlers_invoke();
        }
    };
}

void start_view_load(AbstractModule& module, const ViewClass* view_class, ItemData item_data, ViewLoaderHost& host) {
    AsyncTaskDelegator::run_task(load_view(module, view_class, std::move(item_data), host));
}

}  // namespace lanternox
