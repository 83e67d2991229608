#pragma once

// Template parts of ListBaseController that need gtkmm's headers; included by the controllers'
// sources only.

#include <glibmm/object.h>
#include <gtkmm/builder.h>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/lists/controller/list_base_controller.h"

namespace lanternox::lists {

// The message box of a refused edit (a monster without a name, ...) and the title it stands under.
void show_edit_failure(std::exception_ptr error);

namespace reporting_detail {

template <typename Handler, typename R, typename... Args>
auto wrap(Handler handler, std::tuple<Args...>*) {
    return [handler = std::move(handler)](Args... args) mutable -> R {
        try {
            return std::invoke(handler, std::forward<Args>(args)...);
        } catch (const std::exception&) {
            show_edit_failure(std::current_exception());
            if constexpr (!std::is_void_v<R>) return R{};
        }
    };
}

}  // namespace reporting_detail

// Wraps the handler of a cell or entry edit (outside catch_overflow, which answers out-of-range
// numbers itself): any other failure of the edit is shown in the error box, a user's refused value
// never offered for a report, instead of leaving the handler uncaught. Keeps the handler's exact
// parameter list, as catch_overflow does.
template <typename Handler>
auto reporting_failures(Handler handler) {
    using Signature = catch_overflow_detail::HandlerSignature<std::decay_t<Handler>>;
    return reporting_detail::wrap<Handler, typename Signature::result>(
        std::move(handler), static_cast<typename Signature::args*>(nullptr));
}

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
    return &builder_require<W>(builder, id);
}

template <typename W>
Glib::RefPtr<W> ListBaseController::object(const char* id) const {
    return builder_require<W>(builder, id);
}

}  // namespace lanternox::lists
