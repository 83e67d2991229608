#pragma once

#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <mutex>
#include <string>
#include <vector>

#include "lanternox/core/settings/app_paths.h"

namespace lanternox::test {

// Base of GUI tests: initialises GTK once (a display is needed, as under xvfb-run) and fails a
// test during which GLib, GTK or gtkmm logged a critical or a warning.
class GtkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static std::once_flag once;
        std::call_once(once, [] {
            // One writer per process, installed before GTK can log anything.
            g_log_set_writer_func(record_and_write, nullptr, nullptr);
            initialised = gtk_init_check(nullptr, nullptr);
        });
    }

    void SetUp() override {
        ASSERT_TRUE(initialised) << "GTK could not be initialised; GUI tests need a display (xvfb-run)";
        take_messages();
    }

    void TearDown() override {
        // Let pending idle work (redraws, deferred signals) run, so its warnings count too.
        while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
        for (const auto& message : take_messages()) ADD_FAILURE() << "GTK logged: " << message;
    }

    // The program's own icons join the theme's search path (once), as the application adds them at
    // start-up.
    static void add_program_icons() {
        static std::once_flag once;
        std::call_once(once, [] {
            gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), (data_dir() / "icons").c_str());
        });
    }

    static std::vector<std::string> take_messages() {
        std::lock_guard guard(lock());
        std::vector<std::string> taken;
        taken.swap(messages());
        return taken;
    }

private:
    static GLogWriterOutput record_and_write(GLogLevelFlags level, const GLogField* fields, gsize n_fields,
                                             gpointer data) {
        if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) {
            std::string text;
            for (gsize i = 0; i < n_fields; ++i) {
                std::string key = fields[i].key;
                if ((key == "MESSAGE" || key == "GLIB_DOMAIN") && fields[i].length < 0) {
                    text += (text.empty() ? "" : " | ") + std::string(static_cast<const char*>(fields[i].value));
                }
            }
            std::lock_guard guard(lock());
            messages().push_back(text);
        }
        return g_log_writer_default(level, fields, n_fields, data);
    }

    static std::mutex& lock() {
        static std::mutex instance;
        return instance;
    }
    static std::vector<std::string>& messages() {
        static std::vector<std::string> instance;
        return instance;
    }

    static inline bool initialised = false;
};

// The message that a number entry shows for a value outside [min, max].
inline std::string range_text(long long min, long long max) {
    return "The value you entered is invalid.\n\nValid values must be in the range [" + std::to_string(min) + "," +
           std::to_string(max) + "].";
}

}  // namespace lanternox::test
