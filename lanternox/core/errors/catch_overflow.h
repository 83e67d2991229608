#pragma once

#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lanternox/core/ui/checked_int.h"
#include "lanternox_files/core/errors.h"

namespace lanternox {

// After the current handler returned, shows the range box for an out-of-range number: "The value
// you entered is invalid.\n\nValid values must be in the range [min,max]." It is neither logged nor
// offered for a report: the user typed the number.
void show_overflow_error(std::exception_ptr error, long long min, long long max);

namespace catch_overflow_detail {

template <typename F>
struct HandlerSignature : HandlerSignature<decltype(&F::operator())> {};
template <typename R, typename... Args>
struct HandlerSignature<R (*)(Args...)> {
    using result = R;
    using args = std::tuple<Args...>;
};
template <typename C, typename R, typename... Args>
struct HandlerSignature<R (C::*)(Args...)> : HandlerSignature<R (*)(Args...)> {};
template <typename C, typename R, typename... Args>
struct HandlerSignature<R (C::*)(Args...) const> : HandlerSignature<R (*)(Args...)> {};
template <typename C, typename R, typename... Args>
struct HandlerSignature<R (C::*)(Args...) noexcept> : HandlerSignature<R (*)(Args...)> {};
template <typename C, typename R, typename... Args>
struct HandlerSignature<R (C::*)(Args...) const noexcept> : HandlerSignature<R (*)(Args...)> {};

// The wrapper keeps the handler's exact parameter list, so that sigc++ and std::function accept
// it wherever they accepted the handler.
template <typename Handler, typename R, typename... Args>
auto wrap(Handler handler, long long min, long long max, std::tuple<Args...>*) {
    return [handler = std::move(handler), min, max](Args... args) mutable -> R {
        try {
            return std::invoke(handler, std::forward<Args>(args)...);
        } catch (const lanternox_files::OverflowError&) {
            show_overflow_error(std::current_exception(), min, max);
            if constexpr (!std::is_void_v<R>) return R{};
        }
    };
}

template <typename Handler>
auto wrap(Handler handler, long long min, long long max) {
    using Signature = HandlerSignature<std::decay_t<Handler>>;
    return wrap<Handler, typename Signature::result>(std::move(handler), min, max,
                                                     static_cast<typename Signature::args*>(nullptr));
}

}  // namespace catch_overflow_detail

// Wraps an edit handler that converts a typed number with T's checked conversion: when the handler
// fails with OverflowError the value is not stored (what the handler did before stays), the range
// box for T's whole range follows on the main loop, and the wrapper returns nothing (a
// value-initialised result for handlers that return one). Every other failure passes through.
//     cell->signal_edited().connect(catch_overflow<u8>([this](const Glib::ustring& path,
//                                                             const Glib::ustring& text) { ... }));
template <RangeCheckedInt T, typename Handler>
auto catch_overflow(Handler handler) {
    return catch_overflow_detail::wrap(std::move(handler), T::MIN, T::MAX);
}

// The same with explicit bounds, for fields narrower than their integer type.
template <typename Handler>
auto catch_overflow(long long min, long long max, Handler handler) {
    return catch_overflow_detail::wrap(std::move(handler), min, max);
}

}  // namespace lanternox
