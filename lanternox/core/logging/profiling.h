#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lanternox {

using Tags = std::map<std::string, std::string>;

// A scoped profiling context: entered on construction, left on destruction (also while an
// exception passes through). Contexts never change what the wrapped step does.
class TaggableContext {
public:
    virtual ~TaggableContext() = default;
    virtual void set_tag(const std::string& key, const std::string& value);
    // Called once when the step ends; `failed` when it ends by an exception passing through.
    virtual void leave(bool failed);
};

// One back end of profiling (the crash-report client's tracing, a debug logger ...). Each call
// returns the entered context or nullptr when the back end records nothing.
class ProfilingImpl {
public:
    virtual ~ProfilingImpl() = default;
    virtual std::unique_ptr<TaggableContext> transaction(const std::string& name, const Tags& tags) = 0;
    virtual std::unique_ptr<TaggableContext> span(const std::string& op, const std::string& description,
                                                  const Tags& tags) = 0;
};

// The context callers hold: it fans out to every implementation.
class ProfilingContext final : public TaggableContext {
public:
    explicit ProfilingContext(std::vector<std::unique_ptr<TaggableContext>> entered);
    // Leaves every entered context (failed when an exception is passing) and swallows whatever a
    // back end throws while doing so: the exception of the step itself passes on unchanged.
    ~ProfilingContext() override;
    ProfilingContext(const ProfilingContext&) = delete;
    ProfilingContext& operator=(const ProfilingContext&) = delete;
    ProfilingContext(ProfilingContext&&) = default;
    void set_tag(const std::string& key, const std::string& value) override;

private:
    std::vector<std::unique_ptr<TaggableContext>> contexts;
    // Exceptions in flight when the context was made: more at the end means the step failed.
    int uncaught_at_entry;
};

// `auto transaction = record_transaction("__open-rom");` ... the context ends with the scope.
[[nodiscard]] ProfilingContext record_transaction(const std::string& name, const Tags& tags = {});
[[nodiscard]] ProfilingContext record_span(const std::string& op, const std::string& description,
                                           const Tags& tags = {});

// Drops the list of implementations so the next context builds it anew.
void reset_impls_cache();
// Installs the factory that builds the implementation list (the crash-report client sets its
// own once it runs); by default the list holds the crash-report implementation only.
void set_impls_factory(std::vector<std::unique_ptr<ProfilingImpl>> (*factory)());

}  // namespace lanternox
