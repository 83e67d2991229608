#pragma once

// The main window on a demo ROM for the tests of the patch pages, with helpers that answer the
// message boxes the pages run modally.
#include <glibmm/main.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/builder.h>
#include <gtkmm/messagedialog.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/app/controller/main_controller.h"
#include "lanternox/app/controller/project_lifecycle.h"
#include "lanternox/app/controller/project_view_host.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/browser.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox/support/main_window_environment.h"
#include "lanternox/support/modal_steps.h"
#include "support/main_loop_marks.h"
#include "support/temp_dir.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox::test {

namespace fs = std::filesystem;

inline std::string text_of(Gtk::MessageDialog& box) {
    return box.property_text().get_value().raw();
}

// What a step saw of the window it answered.
struct SeenTexts {
    std::vector<std::string> texts;
};

// A message box whose text holds `part`, answered with `response`.
inline ModalSteps::Step reply(const std::string& part, int response, SeenTexts* seen = nullptr) {
    return {[part](Gtk::Window& window) {
                auto* box = dynamic_cast<Gtk::MessageDialog*>(&window);
                return box && text_of(*box).find(part) != std::string::npos;
            },
            [response, seen](Gtk::Window& window) {
                auto& box = dynamic_cast<Gtk::MessageDialog&>(window);
                if (seen) seen->texts.push_back(text_of(box));
                box.response(response);
                return true;
            }};
}

// An error box titled `title`, answered with `response`; its text goes to `seen`.
inline ModalSteps::Step titled(const std::string& title, int response, SeenTexts* seen = nullptr) {
    return {[title](Gtk::Window& window) {
                return dynamic_cast<Gtk::MessageDialog*>(&window) && window.get_title().raw() == title;
            },
            [response, seen](Gtk::Window& window) {
                auto& box = dynamic_cast<Gtk::MessageDialog&>(window);
                if (seen) seen->texts.push_back(text_of(box));
                box.response(response);
                return true;
            }};
}

class PatchPageTest : public test::GtkTest {
protected:
    // The demo variant SetUp writes.
    virtual lanternox_demo::DemoOptions demo_options() const { return {.small = true}; }

    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
        env.emplace(dir.path() / "config");
        rom_path = dir.path() / "demo.nds";
        lanternox_demo::write_demo_rom(rom_path, demo_options());
        patch_folder = lanternox_files::ProjectFileManager::project_dir_of(rom_path) / "Patches";
        window = test::MainWindowEnvironment::load_main_window(builder);
        controller = std::make_unique<MainController>(builder, *window, *env->settings);
        window->show();
        lxtest::drain_main_loop();
    }

    void TearDown() override {
        set_browser_opener(nullptr);
        controller.reset();
        if (window) window->hide();
        window.reset();
        builder.reset();
        lxtest::drain_main_loop();
        env.reset();
        GtkTest::TearDown();
    }

    // Opens this case's ROM. The project of an earlier case in this process may still be current,
    // even left modified: its "save changes?" question is answered Don't Save, and the wait is for
    // the new project, not for any project.
    void open_rom() {
        const auto left = RomProject::get_current();
        std::optional<ModalSteps> dont_save;
        if (left && left->has_modifications()) {
            dont_save.emplace(std::vector<ModalSteps::Step>{reply("Do you want to save changes", 0)});
        }
        controller->lifecycle().open_file(rom_path.string());
        ASSERT_TRUE(iterate_until([&] {
            auto now = RomProject::get_current();
            return now && now != left && now->filename() == rom_path && controller->views().shown_project() == now;
        }, 30));
        project = RomProject::get_current();
        lxtest::drain_main_loop();
    }

    // The tree entry at the end of `names`, each below the one before, from the top level down.
    std::optional<ItemTreeEntryRef> entry(const std::vector<std::string>& names) {
        auto root = controller->views().item_tree().root();
        if (!root) return std::nullopt;
        std::optional<ItemTreeEntryRef> found;
        std::vector<ItemTreeEntryRef> level = root->children();
        for (const std::string& name : names) {
            found.reset();
            for (const auto& row : level) {
                if (row.entry().name == name) found = row;
            }
            if (!found) return std::nullopt;
            level = found->children();
        }
        return found;
    }
    std::optional<ItemTreeEntryRef> entry(const std::string& under, const std::string& name) {
        return entry(std::vector<std::string>{under, name});
    }

    // Shows the page of a tree entry and waits until it is built; prompts it shows go to `steps`.
    template <typename Page>
    Page* show_page(const std::vector<std::string>& names) {
        auto row = entry(names);
        if (!row) return nullptr;
        controller->load_view_main_list(*row);
        iterate_until([&] { return test::find_child<Page>(*window, Page::class_name()) != nullptr; }, 30);
        lxtest::drain_main_loop();
        return test::find_child<Page>(*window, Page::class_name());
    }
    // A page right below "Patches".
    template <typename Page>
    Page* show_page(const std::string& name) {
        return show_page<Page>(std::vector<std::string>{"Patches", name});
    }

    // Saves the ROM through the main window and opens it again; true once the new project shows.
    bool save_and_reopen() {
        const auto before = RomProject::get_current();
        controller->save([this] { controller->reload_project(); });
        const bool reopened = iterate_until([&] {
            auto now = RomProject::get_current();
            return now && now != before && !now->has_modifications() && controller->views().shown_project() == now;
        }, 30);
        project = RomProject::get_current();
        lxtest::drain_main_loop();
        return reopened;
    }

    lxtest::TempDir dir;
    std::optional<test::MainWindowEnvironment> env;
    fs::path rom_path;
    fs::path patch_folder;
    Glib::RefPtr<Gtk::Builder> builder;
    std::unique_ptr<Gtk::ApplicationWindow> window;
    std::unique_ptr<MainController> controller;
    std::shared_ptr<RomProject> project;
};

}  // namespace lanternox::test
