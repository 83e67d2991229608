#include "lanternox/core/tasks/main_loop.h"

#include <glib.h>
#include <glibmm/init.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/main_loop_marks.h"

namespace lanternox {
namespace {

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        Glib::init();
        lxtest::drain_main_loop();
    }
};

// Posts from the main thread and from a worker run once each, in the order they were made, and
// never inside the posting call.
TEST_F(MainLoopTest, PostsRunLaterOnceEachInOrder) {
    std::vector<std::string> log;
    post_to_main_loop([&] {
        log.push_back("first");
        post_to_main_loop([&] { log.push_back("posted while running"); });
    });
    post_to_main_loop([&] { log.push_back("second"); });
    std::thread worker([&] { post_to_main_loop([&] { log.push_back("from the worker"); }); });
    worker.join();
    EXPECT_TRUE(log.empty()) << "nothing runs inside the call";
    lxtest::drain_main_loop();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "from the worker", "posted while running"}));
    lxtest::drain_main_loop();
    EXPECT_EQ(log.size(), 4u);
}

// Posts wait for pending work of default priority, as an idle callback does.
TEST_F(MainLoopTest, PostsRunAtIdlePriority) {
    std::vector<std::string> log;
    post_to_main_loop([&] { log.push_back("post"); });
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            static_cast<std::vector<std::string>*>(data)->push_back("default priority");
            return G_SOURCE_REMOVE;
        },
        &log, nullptr);
    g_source_attach(source, nullptr);
    g_source_unref(source);
    lxtest::drain_main_loop();
    EXPECT_EQ(log, (std::vector<std::string>{"default priority", "post"}));
}

TEST_F(MainLoopTest, ATimedPostRunsOnceWhenItsTimeHasCome) {
    int runs = 0;
    post_to_main_loop_after(1, [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    // Blocks until the timer is due; the backstop ends the wait if it never comes.
    bool gave_up = false;
    const guint backstop = g_timeout_add_seconds(
        10,
        [](gpointer data) -> gboolean {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        },
        &gave_up);
    while (runs == 0 && !gave_up) g_main_context_iteration(nullptr, TRUE);
    if (!gave_up) g_source_remove(backstop);
    lxtest::drain_main_loop();
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace lanternox
