/*
 * Tests EventManager, which passes named events to registered listeners and turns focus changes of
 * the main and debugger windows into events. A focus loss is not reported at once. It schedules a
 * single check through the one-shot timer hook given to the constructor. When that check fires,
 * focus_lost goes out only if neither window has the focus and one had gained it since the
 * previous loss. Most tests pass a ManualTimer, so the check runs when the test calls fire(); one
 * test uses the real GLib main loop.
 */
#include "lanternox/core/events/event_manager.h"

#include <glib.h>
#include <glibmm/init.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/error.h"
#include "lanternox/core/events/abstract_listener.h"
#include "lanternox/core/events/event_names.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/logging/profiling.h"
#include "lanternox/core/project/rom_project.h"
#include "support/main_loop_marks.h"

namespace lanternox {
namespace {

using std::chrono::milliseconds;

// Writes down what it receives: every event through on(), and the named handlers it was called by.
class RecordingListener : public AbstractListener {
public:
    // Records every event name, then hands on to the base class, which calls the named handler
    // matching the event when there is one.
    void on(std::string_view event_name, const EventArgs& args) override {
        events.emplace_back(event_name);
        AbstractListener::on(event_name, args);
    }
    void on_main_window_focus() override { handled.push_back("main_window_focus"); }
    void on_debugger_window_focus() override { handled.push_back("debugger_window_focus"); }
    void on_focus_lost() override { handled.push_back("focus_lost"); }
    void on_project_open(const std::shared_ptr<RomProject>& opened) override {
        handled.push_back("project_open");
        project = opened;
    }
    void on_view_switch(AbstractModule& switched_module, const OpenView& shown,
                        const std::vector<std::string>& crumbs) override {
        handled.push_back("view_switch");
        module = &switched_module;
        view = shown;
        breadcrumbs = crumbs;
    }
    void on_debugger_script_open(const std::string& name) override {
        handled.push_back("debugger_script_open");
        script_name = name;
    }

    std::vector<std::string> events;
    std::vector<std::string> handled;
    std::shared_ptr<RomProject> project;
    // Only stored for comparison; the test never dereferences it.
    AbstractModule* module = nullptr;
    OpenView view;
    std::vector<std::string> breadcrumbs;
    std::string script_name;
};

class ThrowingListener : public AbstractListener {
public:
    explicit ThrowingListener(std::function<void()> fail) : failure(std::move(fail)) {}
    // Runs the given failure for every event, so a test can throw any kind of value, including one
    // not derived from std::exception.
    void on(std::string_view, const EventArgs&) override { failure(); }
    std::function<void()> failure;
};

// A timer the test fires by hand.
struct ManualTimer {
    struct Pending {
        unsigned int milliseconds;
        std::function<void()> callback;
    };
    // Instead of starting a real timeout, stores the delay and the callback and returns an empty
    // connection, so nothing runs until fire().
    EventManager::OneShotTimer hook() {
        return [this](unsigned int ms, std::function<void()> callback) {
            pending.push_back({ms, std::move(callback)});
            return sigc::connection();
        };
    }
    void fire() {
        // The list is moved out and cleared first, so callbacks that schedule a new check add to a
        // fresh, empty list and do not run in this round.
        auto due = std::move(pending);
        pending.clear();
        for (auto& timer : due) timer.callback();
    }
    std::vector<Pending> pending;
};

// A function-local static, because SpanRecorder is built by the impls factory and has no other
// link to the test.
std::vector<std::string>& spans() {
    static std::vector<std::string> list;
    return list;
}
class SpanRecorder : public ProfilingImpl {
public:
    // Returns null contexts; only each span's op and description are kept, joined by a colon, e.g.
    // trigger-event:project_open.
    std::unique_ptr<TaggableContext> transaction(const std::string&, const Tags&) override { return nullptr; }
    std::unique_ptr<TaggableContext> span(const std::string& op, const std::string& description, const Tags&) override {
        spans().push_back(op + ":" + description);
        return nullptr;
    }
};

class EventManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Glib::init();
        manager.register_listener(listener);
    }

    ManualTimer timer;
    // timer is declared before manager, so it already exists when its hook is handed to the
    // constructor.
    EventManager manager{timer.hook()};
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

TEST_F(EventManagerTest, FocusMovingBetweenTheWindowsWithinTheCheckIsNoLoss) {
    EXPECT_FALSE(manager.get_if_main_window_has_focus()) << "unfocused until the main window first gains the focus";
    manager.main_window_has_focus();
    EXPECT_TRUE(manager.get_if_main_window_has_focus());
    manager.main_window_lost_focus();
    EXPECT_FALSE(manager.get_if_main_window_has_focus());
    manager.debugger_window_has_focus();
    manager.debugger_window_lost_focus();  // the check is already scheduled: no second one
    manager.main_window_has_focus();
    // The two losses share one pending check of 1000 ms. When it fires, the main window has the
    // focus again, so no focus_lost joins the three focus events.
    ASSERT_EQ(timer.pending.size(), 1u);
    EXPECT_EQ(timer.pending[0].milliseconds, 1000u);
    timer.fire();

    EXPECT_EQ(listener->events,
              (std::vector<std::string>{"main_window_focus", "debugger_window_focus", "main_window_focus"}));
}

TEST_F(EventManagerTest, BothWindowsLosingTheFocusIsOneLossAfterTheCheck) {
    manager.main_window_has_focus();
    manager.main_window_has_focus();  // a repeated gain triggers nothing
    manager.debugger_window_has_focus();
    manager.main_window_lost_focus();
    manager.debugger_window_lost_focus();
    // After two losses, only the two gains have produced events; the loss waits for the timer.
    EXPECT_EQ(listener->events, (std::vector<std::string>{"main_window_focus", "debugger_window_focus"}));
    ASSERT_EQ(timer.pending.size(), 1u);
    timer.fire();
    EXPECT_EQ(listener->events.back(), "focus_lost");
    EXPECT_EQ(listener->handled.back(), "focus_lost");

    // Losing again without having regained the focus is no new loss.
    manager.main_window_lost_focus();
    timer.fire();
    EXPECT_EQ(std::count(listener->events.begin(), listener->events.end(), "focus_lost"), 1);

    // Nor is a loss when no window had the focus since the start.
    EventManager fresh{timer.hook()};
    fresh.register_listener(listener);
    fresh.debugger_window_lost_focus();
    timer.fire();
    EXPECT_EQ(std::count(listener->events.begin(), listener->events.end(), "focus_lost"), 1);
}

// The same two stories on the real main loop. Marks of the check's own delay, started just before
// or just after the code starts its check, show what the check had done by then.
TEST(EventManagerMainLoopTest, TheFocusCheckRunsOneDelayLater) {
    Glib::init();
    auto listener = std::make_shared<RecordingListener>();
    // Built without a hook, the manager schedules its check on the GLib main loop.
    EventManager manager;
    manager.register_listener(listener);
    const milliseconds delay(EventManager::FOCUS_LOST_CHECK_MS);
    auto losses = [&] { return std::count(listener->events.begin(), listener->events.end(), "focus_lost"); };

    // Main window to debugger window and back: every check finds a window with the focus.
    manager.main_window_has_focus();
    manager.main_window_lost_focus();
    manager.debugger_window_has_focus();
    lxtest::drain_main_loop();
    manager.debugger_window_lost_focus();
    manager.main_window_has_focus();
    // Running past one delay lets the pending check fire; by then the main window holds the focus
    // again.
    lxtest::run_past_timeouts(delay);
    EXPECT_EQ(losses(), 0);

    // A real loss: not reported before the delay has passed, then once.
    std::optional<long> losses_just_before;
    lxtest::TimeoutMark before(delay, [&] { losses_just_before = losses(); });
    manager.main_window_lost_focus();
    lxtest::run_past_timeouts(delay);
    ASSERT_TRUE(before.fired());
    EXPECT_EQ(losses_just_before, 0) << "the check ran before its delay had passed";
    EXPECT_EQ(losses(), 1);
    // The check does not come back on its own.
    lxtest::run_past_timeouts(delay);
    EXPECT_EQ(losses(), 1);
}

TEST_F(EventManagerTest, NamedHandlersGetTheirArguments) {
    auto project = std::make_shared<RomProject>("game.nds", nullptr);
    // EventArgs is filled by designated initializers, so each event passes only the fields its
    // handler needs.
    manager.trigger(EVT_PROJECT_OPEN, {.project = project});
    EXPECT_EQ(listener->project, project);

    auto* view = reinterpret_cast<Gtk::Widget*>(0x1000);  // only passed on, never touched
    auto* module = reinterpret_cast<AbstractModule*>(0x2000);
    manager.trigger(EVT_VIEW_SWITCH, {.module = module, .view = view, .breadcrumbs = {"Level 1", "S", "rom.nds"}});
    EXPECT_EQ(listener->module, module);
    EXPECT_EQ(std::get<Gtk::Widget*>(listener->view), view);
    EXPECT_EQ(listener->breadcrumbs, (std::vector<std::string>{"Level 1", "S", "rom.nds"}));

    manager.trigger(EVT_DEBUGGER_SCRIPT_OPEN, {.args = {"SCRIPT/D01P11A/enter.ssb"}});
    EXPECT_EQ(listener->script_name, "SCRIPT/D01P11A/enter.ssb");

    // Reaches on() of the listener and no named handler.
    manager.trigger(EVT_DEBUGGER_SELECTED_STRING_CHANGED, {.args = {"Hello"}});
    manager.trigger("made_up_event");
    EXPECT_EQ(listener->events, (std::vector<std::string>{"project_open", "view_switch", "debugger_script_open",
                                                          "debugger_selected_string_changed", "made_up_event"}));
    EXPECT_EQ(listener->handled, (std::vector<std::string>{"project_open", "view_switch", "debugger_script_open"}));
}

TEST_F(EventManagerTest, RegistrationIsOncePerListener) {
    // A second registration adds no second entry, so the trigger below arrives once.
    manager.register_listener(listener);
    manager.trigger(EVT_FOCUS_LOST);
    EXPECT_EQ(listener->events.size(), 1u);

    manager.unregister_listener(listener);
    // Unregistering a listener that is no longer registered does nothing and does not throw.
    manager.unregister_listener(listener);
    manager.trigger(EVT_FOCUS_LOST);
    EXPECT_EQ(listener->events.size(), 1u);
    EXPECT_NO_THROW(manager.trigger(EVT_MAIN_WINDOW_FOCUS)) << "no listeners at all";
}

TEST_F(EventManagerTest, AFailingListenerIsLoggedAndTheOthersStillHearTheEvent) {
    std::ostringstream log;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
    // %v keeps only the message, so the log holds plain text for the searches below.
    sink->set_pattern("%v");
    auto logger = get_logger("lanternox.core.events.event_manager");
    // The sink is added to the manager's logger and removed after the triggers, so later tests do
    // not write into this stream.
    logger->sinks().push_back(sink);

    EventManager failing{timer.hook()};
    failing.register_listener(std::make_shared<ThrowingListener>([] { throw std::runtime_error("plain failure"); }));
    failing.register_listener(std::make_shared<ThrowingListener>([] { throw lxbase::Error("library failure"); }));
    // A thrown int carries no message; the checks only require that the trigger does not throw and
    // that the later listeners still run.
    failing.register_listener(std::make_shared<ThrowingListener>([] { throw 42; }));
    failing.register_listener(listener);
    auto missing_arguments = std::make_shared<RecordingListener>();
    failing.register_listener(missing_arguments);

    EXPECT_NO_THROW(failing.trigger(EVT_FOCUS_LOST));
    EXPECT_NO_THROW(failing.trigger(EVT_VIEW_SWITCH));  // no module given: the named handler cannot run
    logger->sinks().pop_back();

    EXPECT_EQ(listener->events, (std::vector<std::string>{"focus_lost", "view_switch"}));
    // missing_arguments hears view_switch through on(), but its named handler does not run, so
    // handled holds only focus_lost.
    EXPECT_EQ(missing_arguments->handled, (std::vector<std::string>{"focus_lost"}));
    std::string text = log.str();
    // The log line names the event and the listener's demangled class name, followed by the
    // exception's message.
    EXPECT_NE(text.find("Error while handling event focus_lost with handler lanternox::(anonymous namespace)::"
                        "ThrowingListener: plain failure"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("with handler lanternox::(anonymous namespace)::ThrowingListener: library failure"),
              std::string::npos);
    EXPECT_NE(text.find("Error while handling event view_switch with handler "
                        "lanternox::(anonymous namespace)::RecordingListener"),
              std::string::npos);
}

TEST_F(EventManagerTest, EachTriggerIsAProfilingSpan) {
    spans().clear();
    // Each trigger opens a span with op trigger-event and the event name as its description; a
    // focus gain is a trigger too.
    set_impls_factory([] {
        std::vector<std::unique_ptr<ProfilingImpl>> impls;
        impls.push_back(std::make_unique<SpanRecorder>());
        return impls;
    });
    manager.trigger(EVT_PROJECT_OPEN, {.project = std::make_shared<RomProject>("x.nds", nullptr)});
    manager.main_window_has_focus();
    // Clearing the factory keeps the recorder out of later tests.
    set_impls_factory(nullptr);
    EXPECT_EQ(spans(), (std::vector<std::string>{"trigger-event:project_open", "trigger-event:main_window_focus"}));
}

TEST(EventManagerInstanceTest, IsOneManagerForTheProgram) {
    // instance() hands back the same object on every call.
    EXPECT_EQ(&EventManager::instance(), &EventManager::instance());
}

}  // namespace
}  // namespace lanternox
