/*
 * Fans profiling out to a lazily built list of back ends. record_transaction and record_span ask
 * each back end to start a context, keep the ones that return one, and bundle them in a
 * ProfilingContext. A replaceable factory builds the list, by default with the crash-report back
 * end alone. The list is built on first use and dropped by reset_impls_cache or set_impls_factory.
 * Every call into a back end is wrapped, so a throwing back end only logs a warning.
 */
#include "lanternox/core/logging/profiling.h"

#include <exception>
#include <mutex>

#include <spdlog/spdlog.h>

#include "lanternox/core/logging/crash_report_profiling_impl.h"
#include "lanternox/core/logging/logger.h"

namespace lanternox {

namespace {

using Impls = std::vector<std::unique_ptr<ProfilingImpl>>;

Impls default_impls() {
    Impls impls;
    impls.push_back(std::make_unique<CrashReportProfilingImpl>());
    return impls;
}

struct ImplsCache {
    std::mutex lock;
    Impls (*factory)() = default_impls;
    // Shared with the contexts that use it, so a reset never pulls the list from under them.
    std::shared_ptr<const Impls> impls;
};

ImplsCache& cache() {
    static ImplsCache instance;
    return instance;
}

std::shared_ptr<const Impls> current_impls() {
    auto& c = cache();
    std::lock_guard guard(c.lock);
    // The first context after a reset calls the factory; later contexts reuse that list.
    if (!c.impls) c.impls = std::make_shared<const Impls>(c.factory());
    return c.impls;
}

void warn_backend_failure(const char* what, const std::exception* error) {
    get_logger("lanternox.core.profiling")
        ->warn("Profiling back end failed to {}: {}", what, error != nullptr ? error->what() : "unknown error");
}

template <typename Start>
ProfilingContext enter(Start start) {
    std::vector<std::unique_ptr<TaggableContext>> entered;
    for (const auto& impl : *current_impls()) {
        // Profiling must never change what the wrapped step does, so a failing back end is skipped.
        try {
            // A back end that returns nullptr records nothing and is left out.
            if (auto context = start(*impl)) entered.push_back(std::move(context));
        } catch (const std::exception& error) {
            warn_backend_failure("start", &error);
        } catch (...) {
            warn_backend_failure("start", nullptr);
        }
    }
    return ProfilingContext(std::move(entered));
}

}  // namespace

void TaggableContext::set_tag(const std::string&, const std::string&) {}

void TaggableContext::leave(bool) {}

// Counts the exceptions already in flight, so a context made inside a catch block or during
// unwinding does not report those as its own failure.
ProfilingContext::ProfilingContext(std::vector<std::unique_ptr<TaggableContext>> entered)
    : contexts(std::move(entered)), uncaught_at_entry(std::uncaught_exceptions()) {}

ProfilingContext::~ProfilingContext() {
    // E.g. made with 0 exceptions in flight and destroyed while one unwinds through the scope: 1 >
    // 0, so failed.
    bool failed = std::uncaught_exceptions() > uncaught_at_entry;
    // Leaves in reverse order of entry: the last back end started is the first finished.
    for (auto it = contexts.rbegin(); it != contexts.rend(); ++it) {
        try {
            (*it)->leave(failed);
        } catch (const std::exception& error) {
            warn_backend_failure("finish", &error);
        } catch (...) {
            warn_backend_failure("finish", nullptr);
        }
    }
}

void ProfilingContext::set_tag(const std::string& key, const std::string& value) {
    for (const auto& context : contexts) {
        try {
            context->set_tag(key, value);
        } catch (const std::exception& error) {
            warn_backend_failure("set a tag", &error);
        } catch (...) {
            warn_backend_failure("set a tag", nullptr);
        }
    }
}

ProfilingContext record_transaction(const std::string& name, const Tags& tags) {
    return enter([&](ProfilingImpl& impl) { return impl.transaction(name, tags); });
}

ProfilingContext record_span(const std::string& op, const std::string& description, const Tags& tags) {
    return enter([&](ProfilingImpl& impl) { return impl.span(op, description, tags); });
}

void reset_impls_cache() {
    auto& c = cache();
    std::lock_guard guard(c.lock);
    c.impls.reset();
}

void set_impls_factory(std::vector<std::unique_ptr<ProfilingImpl>> (*factory)()) {
    auto& c = cache();
    std::lock_guard guard(c.lock);
    // A nullptr restores the default factory; dropping the list makes the next context use the new
    // factory.
    c.factory = factory != nullptr ? factory : default_impls;
    c.impls.reset();
}

}  // namespace lanternox
