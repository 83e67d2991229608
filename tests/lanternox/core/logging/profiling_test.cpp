/*
 * Checks the profiling front end by installing a fake crash-report client that turns each call
 * into a line of text, then comparing those lines with the expected sequence. Each test starts
 * from a fresh fake client and an emptied implementation cache. The fixture puts back the default
 * factory and a null client afterwards. The tests cover nesting order, how a step's exception
 * marks the contexts it leaves, back-end exceptions that must not replace the step's own, a client
 * that is not running, caching of the implementation list, and the debug-log text.
 */
#include "lanternox/core/logging/profiling.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>
#include <stdexcept>

#include "lanternox/core/logging/crash_report_client.h"
#include "lanternox/core/logging/debug_log_profiling_impl.h"
#include "lanternox/core/logging/logger.h"

namespace lanternox {
namespace {

using Events = std::vector<std::string>;

// Records what reaches the client, as "start <name>", "tag <name> k=v", "finish <name> ok|failed".
class FakeClient final : public CrashReportClient {
public:
    // A span writes its events into the list of the FakeClient that made it, so it must not
    // outlive that client.
    class Span final : public CrashReportSpan {
    public:
        Span(FakeClient& owner_, std::string name_) : owner(owner_), name(std::move(name_)) {}
        void set_tag(const std::string& key, const std::string& value) override {
            if (owner.throw_on_tag) throw std::runtime_error("tag back end down");
            owner.events.push_back("tag " + name + " " + key + "=" + value);
        }
        // The event is recorded before the throw, so a finish that fails in the back end still
        // shows in the list.
        void finish(bool failed) override {
            owner.events.push_back("finish " + name + (failed ? " failed" : " ok"));
            if (owner.throw_on_finish) throw std::runtime_error("finish back end down");
        }

    private:
        FakeClient& owner;
        std::string name;
    };

    bool is_running() const override { return running; }
    // Unlike start_span, this never throws, so a transaction still begins when throw_on_start is
    // set.
    std::unique_ptr<CrashReportSpan> start_transaction(const std::string& name) override {
        events.push_back("start " + name);
        return std::make_unique<Span>(*this, name);
    }
    std::unique_ptr<CrashReportSpan> start_span(const std::string& op, const std::string& description) override {
        if (throw_on_start) throw std::runtime_error("start back end down");
        events.push_back("start " + op + ":" + description);
        return std::make_unique<Span>(*this, op + ":" + description);
    }

    bool running = true;
    bool throw_on_start = false;
    bool throw_on_tag = false;
    bool throw_on_finish = false;
    Events events;
};

class ProfilingTest : public ::testing::Test {
protected:
    void SetUp() override {
        client = std::make_shared<FakeClient>();
        set_crash_report_client(client);
        reset_impls_cache();
    }
    void TearDown() override {
        set_impls_factory(nullptr);
        set_crash_report_client(nullptr);
        reset_impls_cache();
    }
    std::shared_ptr<FakeClient> client;
};

// Carries a code so a test can confirm that the very exception a step threw, not a replacement,
// reaches the caller.
class StepFailed : public std::runtime_error {
public:
    StepFailed(int code_) : std::runtime_error("step failed"), code(code_) {}
    int code;
};

// Contexts end in reverse order of creation as their scopes close, so sys:inner finishes before
// rom:load-rom and the transaction finishes last; tags given at creation follow straight after the
// start event.
TEST_F(ProfilingTest, TransactionsSpansAndTagsReachTheClientInOrder) {
    {
        auto transaction = record_transaction("__open-rom", {{"rom-edition", "EoS_NA"}});
        {
            auto span = record_span("rom", "load-rom", {{"size", "3"}});
            span.set_tag("step", "header");
            auto inner = record_span("sys", "inner");
        }
        transaction.set_tag("result", "done");
    }
    EXPECT_EQ(client->events, (Events{
                                  "start __open-rom",
                                  "tag __open-rom rom-edition=EoS_NA",
                                  "start rom:load-rom",
                                  "tag rom:load-rom size=3",
                                  "tag rom:load-rom step=header",
                                  "start sys:inner",
                                  "finish sys:inner ok",
                                  "finish rom:load-rom ok",
                                  "tag __open-rom result=done",
                                  "finish __open-rom ok",
                              }));
}

// The transaction lives outside the throwing scope, so it ends normally after the catch and is
// marked ok, while the span is destroyed during unwinding and marked failed.
TEST_F(ProfilingTest, FailurePassesThroughUnchangedAndMarksTheContextsItLeaves) {
    auto transaction = std::make_unique<ProfilingContext>(record_transaction("__save-rom"));
    try {
        auto span = record_span("rom", "write");
        throw StepFailed(42);
    } catch (const StepFailed& error) {
        EXPECT_EQ(error.code, 42);
        EXPECT_STREQ(error.what(), "step failed");
    }
    transaction.reset();
    EXPECT_EQ(client->events,
              (Events{"start __save-rom", "start rom:write", "finish rom:write failed", "finish __save-rom ok"}));
}

TEST_F(ProfilingTest, FailingBackEndNeverChangesTheStep) {
    client->throw_on_start = true;
    client->throw_on_tag = true;
    client->throw_on_finish = true;
    int result = 0;
    EXPECT_THROW(
        {
            auto transaction = record_transaction("__start");
            transaction.set_tag("k", "v");
            auto span = record_span("sys", "load-css");
            result = 1;
            throw StepFailed(7);
        },
        StepFailed);
    EXPECT_EQ(result, 1);
    // Trace: the transaction starts and records; its set_tag throws before recording; start_span
    // throws before recording; during unwinding, finish records "finish __start failed" and then
    // throws, yet StepFailed is still what leaves the block.
    EXPECT_EQ(client->events, (Events{"start __start", "finish __start failed"}));
}

TEST_F(ProfilingTest, NothingIsRecordedWhileTheClientDoesNotRun) {
    client->running = false;
    {
        auto transaction = record_transaction("__start", {{"a", "b"}});
        transaction.set_tag("c", "d");
        auto span = record_span("sys", "load-theme");
        span.set_tag("e", "f");
    }
    EXPECT_TRUE(client->events.empty());

    // With no client installed, crash_report_client() still returns an object that reports it is
    // not running, so recording stays a no-op.
    set_crash_report_client(nullptr);
    auto transaction = record_transaction("__start");
    transaction.set_tag("c", "d");
    EXPECT_FALSE(crash_report_client()->is_running());
    EXPECT_TRUE(client->events.empty());
}

// Counts calls to debug_log_only so a test can see when the implementation list is rebuilt.
int factory_calls = 0;

std::vector<std::unique_ptr<ProfilingImpl>> debug_log_only() {
    ++factory_calls;
    std::vector<std::unique_ptr<ProfilingImpl>> impls;
    impls.push_back(std::make_unique<DebugLogProfilingImpl>());
    return impls;
}

// A transaction and a span share one cached list, and only reset_impls_cache makes the factory run
// again; setting the factory back to null also drops the cached list, since d reaches the client
// without a reset.
TEST_F(ProfilingTest, ImplementationListIsMadeOnceUntilReset) {
    factory_calls = 0;
    set_impls_factory(debug_log_only);
    { auto a = record_transaction("a"); }
    { auto b = record_span("sys", "b"); }
    EXPECT_EQ(factory_calls, 1);
    EXPECT_TRUE(client->events.empty()) << "the crash-report implementation is not in this list";
    reset_impls_cache();
    { auto c = record_transaction("c"); }
    EXPECT_EQ(factory_calls, 2);
    set_impls_factory(nullptr);
    { auto d = record_transaction("d"); }
    EXPECT_EQ(client->events, (Events{"start d", "finish d ok"}));
}

// The sink with pattern %v captures bare messages at debug level, and level and sink are restored
// afterwards; the span ended by the exception logs "end (failed)", the transaction a plain "end".
TEST_F(ProfilingTest, DebugLogImplementationLogsStartTagsAndEnd) {
    std::ostringstream text;
    auto logger = get_logger("lanternox.core.profiling");
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(text);
    sink->set_pattern("%v");
    logger->sinks().push_back(sink);
    auto old_level = logger->level();
    logger->set_level(spdlog::level::debug);
    set_impls_factory(debug_log_only);
    {
        auto transaction = record_transaction("__start", {{"k", "v"}});
        try {
            auto span = record_span("sys", "load-css");
            throw StepFailed(1);
        } catch (const StepFailed&) {
        }
    }
    logger->set_level(old_level);
    std::erase(logger->sinks(), sink);
    EXPECT_EQ(text.str(),
              "transaction __start: start\ntransaction __start: tag k = v\nspan sys / load-css: start\n"
              "span sys / load-css: end (failed)\ntransaction __start: end\n");
}

}  // namespace
}  // namespace lanternox
