/*
 * GUI tests of the main controller on a real main window: opening, saving, Save As, reloading and
 * closing over unsaved changes, recent files, delayed storage of window geometry, the title
 * without client-side decorations, window focus and crash-report state. The fixture writes a small
 * demo ROM and a byte copy of it into a temporary folder. It keeps a raw pointer to the
 * controller-owned ScriptedPrompts, so tests can queue answers and file names. Tests act through
 * clicks, hand-made GDK events and lifecycle calls, then drain the main loop before checking
 * widgets, settings and files. The process-wide current RomProject outlives each controller, which
 * open() allows for.
 */
#include "lanternox/app/controller/main_controller.h"
#include "lanternox/app/controller/main_window_frame.h"
#include "lanternox/app/controller/project_lifecycle.h"
#include "lanternox/app/controller/project_prompts.h"
#include "lanternox/app/controller/project_view_host.h"

#include <gtkmm/applicationwindow.h>
#include <gtkmm/builder.h>
#include <gtkmm/dialog.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/main.h>
#include <gtkmm/popover.h>
#include <gtkmm/settings.h>
#include <gtkmm/stack.h>
#include <gtkmm/treeview.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/support/main_window_environment.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/events/event_manager.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/ui/make_builder.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/reports/report_state.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/app/startup.h"
#include "lanternox/support/dialog_driver.h"
#include "support/main_loop_marks.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;

using test::iterate_until;

// Reads the whole file as raw bytes; a path that cannot be opened gives an empty string. The Save
// As test compares a saved copy with its source through it.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lifecycle's questions and choosers answered from queues, and its error boxes recorded.
class ScriptedPrompts : public ProjectPrompts {
public:
    std::deque<int> answers;  // to the unsaved-changes question
    // Counts every call, also those answered from an empty queue; open() sets it back to 0 so
    // tests count only their own questions.
    int questions = 0;
    std::deque<std::optional<std::string>> files_to_open;
    // Answers for the Save As chooser; an entry still queued after a key press shows the chooser
    // was never opened.
    std::deque<std::optional<std::string>> save_as_names;
    // Titles in the order the boxes were shown; the message itself only goes to stderr.
    std::vector<std::string> error_titles;

    int show_are_you_sure(RomProject&) override {
        ++questions;
        // An unscripted question is answered RESPONSE_DELETE_EVENT, the reply of a dismissed
        // question, which the "closed" case of OpeningOverAModifiedProjectAsksFirst shows leaves
        // the old project in place.
        if (answers.empty()) return Gtk::RESPONSE_DELETE_EVENT;
        int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<std::string> choose_file_to_open() override { return take(files_to_open); }
    std::optional<std::string> choose_file_to_save_as(const std::string&) override { return take(save_as_names); }
    void show_error(std::exception_ptr, const std::string& message, const std::string& title) override {
        std::cerr << "Shown error: " << title << ": " << message << "\n";
        error_titles.push_back(title);
    }

private:
    // Pops the front entry; an empty queue gives nullopt, the same as a queued nullopt, so an
    // unscripted chooser returns no file.
    static std::optional<std::string> take(std::deque<std::optional<std::string>>& queue) {
        if (queue.empty()) return std::nullopt;
        auto value = queue.front();
        queue.pop_front();
        return value;
    }
};

// Replies queued in ScriptedPrompts::answers. The tests rely on the lifecycle reading 0 as don't
// save and 1 as save; cancelling and closing use GTK's own negative response codes.
constexpr int DONT_SAVE = 0;
constexpr int SAVE = 1;

class MainControllerTest : public test::GtkTest {
protected:
    // Each test gets a fresh temporary folder with its own config, demo.nds and other.nds, a byte
    // copy so that two distinct paths hold an openable ROM.
    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
        // Questions that belong to the first run stay away.
        env.emplace(dir.path() / "config");
        rom_path = (dir.path() / "demo.nds").string();
        lanternox_demo::write_demo_rom(rom_path, {.small = true});
        other_path = (dir.path() / "other.nds").string();
        fs::copy_file(rom_path, other_path);
    }

    // The controller was built on the window, builder and settings, so it is destroyed first. The
    // window is hidden before it goes, and the drain runs whatever the teardown queued while GTK
    // and the config environment still exist. env goes last because settings() refers into it.
    void TearDown() override {
        controller.reset();
        if (window) window->hide();
        window.reset();
        builder.reset();
        lxtest::drain_main_loop();
        env.reset();
        GtkTest::TearDown();
    }

    LanternoxSettingsStore& settings() { return *env->settings; }

    // Builds a fresh window from the builder each time, so the loop tests may call it again after
    // resetting controller and window. The raw pointer is taken before ownership of the prompts
    // moves into the controller. The drain after showing lets startup work run before a test reads
    // any widget.
    ScriptedPrompts& make_controller() {
        window = test::MainWindowEnvironment::load_main_window(builder);
        auto made = std::make_unique<ScriptedPrompts>();
        prompts = made.get();
        controller = std::make_unique<MainController>(builder, *window, settings(), std::move(made));
        // Closing the window hides it, so hiding is what marks it closed.
        window->signal_hide().connect([this] { window_closed = true; });
        Gtk::Dialog* dialog = nullptr;
        builder->get_widget("file_opening_dialog", dialog);
        Gtk::Label* label = nullptr;
        builder->get_widget("file_opening_dialog_label", label);
        // What the loading dialog said each time it came up.
        dialog->signal_show().connect([this, label] { dialog_labels.push_back(label->get_text()); });
        window->show();
        lxtest::drain_main_loop();
        return *prompts;
    }

    // Opens a ROM as the starting point of a test; a project left modified by the test before
    // (the current project outlives the controllers) is dropped unsaved.
    void open(const std::string& path) {
        // The leftover project's question is pushed to the front so it is answered before any
        // answers the test has already queued.
        if (auto left = RomProject::get_current(); left && left->has_modifications()) {
            prompts->answers.push_front(DONT_SAVE);
        }
        controller->lifecycle().open_file(path);
        // Questions raised by this set-up step are not counted against the test.
        prompts->questions = 0;
        lxtest::drain_main_loop();
    }

    template <typename W>
    W& widget(const std::string& id) {
        W* found = nullptr;
        builder->get_widget(id, found);
        // A missing id fails loudly here instead of as a null dereference in the test.
        if (found == nullptr) throw std::logic_error("no widget " + id);
        return *found;
    }

    std::string header_title() {
        // Without client-side decorations the window has no HeaderBar title bar, and this returns
        // an empty string.
        auto* header = dynamic_cast<Gtk::HeaderBar*>(window->get_titlebar());
        return header ? header->get_title().raw() : std::string();
    }

    std::string root_label() {
        // Needs a current project. With no ROM module or no valid root the label is empty.
        // final_label is the displayed text, which gains a leading * while the entry is modified.
        auto root = RomProject::get_current()->get_rom_module() ? controller->views().item_tree().root() : std::nullopt;
        if (!root || !root->valid()) return {};
        return Glib::ustring((*root->iter())[ItemTree::columns().final_label]).raw();
    }

    void mark_modified() {
        auto project = RomProject::get_current();
        ASSERT_TRUE(project);
        ASSERT_TRUE(controller->views().item_tree().root());
        // The project and the tree root are marked separately; the tests then expect a * in both
        // the title and the root label once the loop has been drained.
        project->force_mark_as_modified();
        controller->views().item_tree().mark_as_modified(*controller->views().item_tree().root());
        lxtest::drain_main_loop();
    }

    void send_key(guint keyval, GdkModifierType state) {
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        // gdk_event_free drops a reference to the event's window, so one is taken here first.
        event->key.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
        event->key.keyval = keyval;
        event->key.state = state;
        event->key.send_event = TRUE;
        // Key events need a source device; the default seat's keyboard serves.
        gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        // Handed straight to the window widget, so accelerators such as Ctrl+S run inside this
        // call; the drain then lets any work they queued finish.
        gtk_widget_event(GTK_WIDGET(window->gobj()), event);
        gdk_event_free(event);
        lxtest::drain_main_loop();
    }

    void send_delete() {
        GdkEvent* event = gdk_event_new(GDK_DELETE);
        event->any.window = GDK_WINDOW(g_object_ref(window->get_window()->gobj()));
        event->any.send_event = TRUE;
        // Dispatched through gtk_main_do_event as a close from the window manager would arrive, so
        // the window's own delete handling decides whether it hides.
        gtk_main_do_event(event);
        gdk_event_free(event);
        lxtest::drain_main_loop();
    }

    test::Screenshot screenshot(const std::string& name) { return test::screenshot(*window, name); }

    lxtest::TempDir dir;
    std::optional<test::MainWindowEnvironment> env;
    std::string rom_path;
    std::string other_path;
    Glib::RefPtr<Gtk::Builder> builder;
    std::unique_ptr<Gtk::ApplicationWindow> window;
    std::unique_ptr<MainController> controller;
    ScriptedPrompts* prompts = nullptr;  // owned by the controller
    // Label text of the loading dialog at each showing, in order; tests clear it before the step
    // they check.
    std::vector<std::string> dialog_labels;
    bool window_closed = false;  // closing hides a window owned from C++; it is never destroyed
};

TEST_F(MainControllerTest, OpeningTheDemoRomShowsItWithItsRootSelected) {
    make_controller();
    EXPECT_EQ(&controller->main_window(), window.get());
    // No recent files yet: the lists are hidden and the buttons say what they do.
    EXPECT_FALSE(widget<Gtk::Widget>("open_tree_main_sw").get_visible());
    EXPECT_EQ(widget<Gtk::Button>("open_more_main").get_label(), "Open a ROM");
    // Every control that needs a project starts insensitive.
    for (const char* id : {"save_button", "save_as_button", "reload_button", "debugger_button", "main_item_list_search",
                           "settings_tessellar", "settings_spritecollab"}) {
        EXPECT_FALSE(widget<Gtk::Widget>(id).get_sensitive()) << id;
    }
    EXPECT_EQ(widget<Gtk::Stack>("editor_stack").get_visible_child_name(), "es_start");
    // Kept to show that the loaded window draws something different.
    const test::Screenshot start = screenshot("main_window_start");

    open(rom_path);

    // Exactly one showing of the loading dialog, naming the file.
    EXPECT_EQ(dialog_labels, std::vector<std::string>{"Loading ROM \"demo.nds\"..."});
    EXPECT_FALSE(widget<Gtk::Dialog>("file_opening_dialog").get_visible());
    ASSERT_NE(RomProject::get_current(), nullptr);
    EXPECT_EQ(header_title(), "demo.nds (Lanternox)");
    EXPECT_EQ(controller->frame().title_text(), "demo.nds (Lanternox)");
    for (const char* id : {"save_button", "save_as_button", "reload_button", "debugger_button", "main_item_list_search",
                           "settings_tessellar", "settings_spritecollab"}) {
        EXPECT_TRUE(widget<Gtk::Widget>(id).get_sensitive()) << id;
    }
    auto& tree = widget<Gtk::TreeView>("main_item_list");
    auto selected = tree.get_selection()->get_selected();
    ASSERT_TRUE(selected);
    EXPECT_EQ(Glib::ustring((*selected)[ItemTree::columns().final_label]).raw(), "demo.nds");
    EXPECT_EQ(tree.get_model()->get_path(selected).to_string(), "0");
    EXPECT_EQ(widget<Gtk::Stack>("editor_stack").get_visible_child_name(), "es__loaded_view");
    EXPECT_EQ(controller->lifecycle().recent_files(), std::vector<std::string>{rom_path});
    // A separately built store reads the same list, so the list reached the stored settings and
    // not only the lifecycle.
    EXPECT_EQ(LanternoxSettingsStore().get_recent_files(), std::vector<std::string>{rom_path});
    // The window shows the project in place of the start page.
    const test::Screenshot loaded = screenshot("main_window_loaded");
    // More than one colour rules out a blank capture before the pixels are compared.
    EXPECT_GT(start.colours(), 1u);
    EXPECT_GT(loaded.colours(), 1u);
    EXPECT_FALSE(loaded.same_pixels(start));
}

TEST_F(MainControllerTest, AnEditMarksTheTitleAndCtrlSSavesIt) {
    auto& scripted = make_controller();
    open(rom_path);
    // Taken before any save and checked with >= at the end, since a file time may not move within
    // its resolution.
    const auto written = fs::last_write_time(rom_path);
    // Cleared so the only dialog showings checked are those caused by the key presses below.
    dialog_labels.clear();

    // Without modifications, Ctrl+S does nothing.
    send_key(GDK_KEY_s, GDK_CONTROL_MASK);
    EXPECT_TRUE(dialog_labels.empty());

    mark_modified();
    EXPECT_EQ(header_title(), "*demo.nds (Lanternox)");
    EXPECT_EQ(root_label(), "*demo.nds");

    // Ctrl+Shift+S neither saves nor starts Save As (whose chooser would take the queued name).
    scripted.save_as_names.push_back((dir.path() / "renamed.nds").string());
    send_key(GDK_KEY_S, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    EXPECT_TRUE(dialog_labels.empty());
    // The queued name still waits, so the chooser was never asked.
    EXPECT_EQ(scripted.save_as_names.size(), 1u);
    EXPECT_TRUE(RomProject::get_current()->has_modifications());
    EXPECT_FALSE(fs::exists(dir.path() / "renamed.nds"));

    send_key(GDK_KEY_s, GDK_CONTROL_MASK);
    EXPECT_EQ(dialog_labels, std::vector<std::string>{"Saving ROM \"demo.nds\"..."});
    EXPECT_FALSE(RomProject::get_current()->has_modifications());
    EXPECT_EQ(header_title(), "demo.nds (Lanternox)");
    EXPECT_EQ(root_label(), "demo.nds");
    EXPECT_GE(fs::last_write_time(rom_path), written);
    EXPECT_TRUE(prompts->error_titles.empty());
}

TEST_F(MainControllerTest, SaveAsAddsTheExtensionRenamesTheRootAndSavesEvenUnmodified) {
    auto& scripted = make_controller();
    // Two opens put both paths into the recent files, rom_path newest.
    open(other_path);
    open(rom_path);
    ASSERT_FALSE(RomProject::get_current()->has_modifications());
    const std::string new_name = (dir.path() / "renamed").string();
    scripted.save_as_names.push_back(new_name);

    widget<Gtk::Button>("save_as_button").clicked();
    lxtest::drain_main_loop();

    // The chooser answered a name without an extension; the file lands at that name plus .nds, and
    // nothing appears at the bare name.
    const std::string saved = new_name + ".nds";
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_FALSE(fs::exists(new_name));
    // The unmodified project is still written, byte for byte the same as its source.
    EXPECT_EQ(read_file(saved), read_file(rom_path));
    EXPECT_EQ(RomProject::get_current()->filename(), saved);
    EXPECT_EQ(root_label(), "renamed.nds");
    EXPECT_EQ(header_title(), "renamed.nds (Lanternox)");
    // Newest first: the saved name goes in front of the two opened files.
    EXPECT_EQ(controller->lifecycle().recent_files(), (std::vector<std::string>{saved, rom_path, other_path}));
    EXPECT_EQ(LanternoxSettingsStore().get_recent_files(), (std::vector<std::string>{saved, rom_path, other_path}));
}

TEST_F(MainControllerTest, AFailedSaveAsKeepsTheProjectOnItsFile) {
    auto& scripted = make_controller();
    open(rom_path);
    mark_modified();
    // Recorded after the open, so the failed save can be shown to add nothing.
    const auto recent_before = controller->lifecycle().recent_files();
    // A file cannot be a folder: the save fails.
    scripted.save_as_names.push_back((fs::path(other_path) / "renamed").string());

    widget<Gtk::Button>("save_as_button").clicked();
    lxtest::drain_main_loop();

    EXPECT_EQ(scripted.error_titles, std::vector<std::string>{"Error saving the ROM"});
    // The project keeps its old file name, its modification and its * marks.
    EXPECT_EQ(RomProject::get_current()->filename(), rom_path);
    EXPECT_TRUE(RomProject::get_current()->has_modifications());
    EXPECT_EQ(root_label(), "*demo.nds");
    EXPECT_EQ(header_title(), "*demo.nds (Lanternox)");
    EXPECT_EQ(controller->lifecycle().recent_files(), recent_before);
    EXPECT_EQ(LanternoxSettingsStore().get_recent_files(), recent_before);

    // The next save goes to the file the project came from.
    widget<Gtk::Button>("save_button").clicked();
    lxtest::drain_main_loop();
    // No second error box: the save to the original file worked.
    EXPECT_EQ(scripted.error_titles.size(), 1u);
    EXPECT_FALSE(RomProject::get_current()->has_modifications());
    EXPECT_EQ(header_title(), "demo.nds (Lanternox)");
}

TEST_F(MainControllerTest, ReloadOpensTheSameFileAgainAfterTheQuestion) {
    auto& scripted = make_controller();
    open(rom_path);
    auto before = RomProject::get_current();
    mark_modified();
    // The reload's single question is answered don't save, so the modification is dropped.
    scripted.answers = {DONT_SAVE};

    widget<Gtk::Button>("reload_button").clicked();
    lxtest::drain_main_loop();

    EXPECT_EQ(scripted.questions, 1);
    auto reloaded = RomProject::get_current();
    ASSERT_NE(reloaded, nullptr);
    // A new project object is current, not the old one reset.
    EXPECT_NE(reloaded, before);
    EXPECT_EQ(reloaded->filename(), rom_path);
    EXPECT_FALSE(reloaded->has_modifications());
    EXPECT_EQ(header_title(), "demo.nds (Lanternox)");
    EXPECT_EQ(root_label(), "demo.nds");
}

TEST_F(MainControllerTest, OpeningOverAModifiedProjectAsksFirst) {
    struct Case {
        const char* name;
        int answer;
        bool opens;
    };
    // cancel and closed keep the old project; save writes demo.nds and then opens, don't save
    // opens directly.
    const Case cases[] = {
        {"save", SAVE, true},
        {"cancel", Gtk::RESPONSE_CANCEL, false},
        {"closed", Gtk::RESPONSE_DELETE_EVENT, false},
        {"dont-save", DONT_SAVE, true},
    };
    // Each case gets its own window and controller. After a case that kept the project modified,
    // open() answers that project's question itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& scripted = make_controller();
        open(rom_path);
        mark_modified();
        const auto recent_before = controller->lifecycle().recent_files();
        auto before = RomProject::get_current();
        dialog_labels.clear();
        // questions is reset after open() and mark_modified, so only the question raised by the
        // open button counts.
        scripted.answers = {c.answer};
        scripted.questions = 0;
        // The chooser is only reached when the answer lets the open go on; it then yields
        // other.nds.
        scripted.files_to_open.push_back(other_path);

        widget<Gtk::Button>("open_more").clicked();
        lxtest::drain_main_loop();

        EXPECT_EQ(scripted.questions, 1) << "one question, also after saving";
        if (c.answer == SAVE) {
            // Saving shows the dialog for demo.nds before the one for other.nds, and the save
            // clears the old project's modification.
            EXPECT_EQ(dialog_labels,
                      (std::vector<std::string>{"Saving ROM \"demo.nds\"...", "Loading ROM \"other.nds\"..."}));
            EXPECT_FALSE(before->has_modifications());
        }
        if (c.opens) {
            ASSERT_NE(RomProject::get_current(), nullptr);
            EXPECT_EQ(RomProject::get_current()->filename(), other_path);
            EXPECT_EQ(header_title(), "other.nds (Lanternox)");
            EXPECT_EQ(controller->lifecycle().recent_files().front(), other_path);
        } else {
            EXPECT_TRUE(dialog_labels.empty());
            EXPECT_EQ(RomProject::get_current(), before);
            EXPECT_TRUE(before->has_modifications());
            EXPECT_EQ(controller->lifecycle().recent_files(), recent_before);
            EXPECT_EQ(LanternoxSettingsStore().get_recent_files(), recent_before);
            EXPECT_EQ(header_title(), "*demo.nds (Lanternox)");
        }
        // Dropping window and controller ends the case; the next make_controller builds both anew.
        controller.reset();
        window.reset();
    }
}

TEST_F(MainControllerTest, RecentFilesKeepOneEntryPerPathNewestFirstAndTheStoreKeepsFive) {
    make_controller();
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) paths.push_back((dir.path() / ("rom" + std::to_string(i) + ".nds")).string());
    // After this loop the order is rom5, rom4, rom3, rom2, rom1, rom0.
    for (const auto& path : paths) controller->lifecycle().update_recent_files(path);
    // Adding rom2 again moves it to the front instead of adding a second entry: rom2, rom5, rom4,
    // rom3, rom1, rom0.
    controller->lifecycle().update_recent_files(paths[2]);

    const std::vector<std::string> expected{paths[2], paths[5], paths[4], paths[3], paths[1], paths[0]};
    EXPECT_EQ(controller->lifecycle().recent_files(), expected);
    // The stored list is cut to its first five, so rom0 drops out of the store while the lifecycle
    // still holds all six.
    EXPECT_EQ(LanternoxSettingsStore().get_recent_files(), std::vector<std::string>(expected.begin(), expected.begin() + 5));
}

TEST_F(MainControllerTest, RecentFilesFillBothListsAtStart) {
    // Set before the controller exists, so both lists are filled from the settings at start.
    settings().set_recent_files({rom_path, other_path});
    make_controller();
    auto store = Glib::RefPtr<Gtk::ListStore>::cast_dynamic(builder->get_object("recent_files_store"));
    ASSERT_TRUE(store);
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& row : store->children()) {
        std::string path, label;
        // Column 0 holds the path and column 1 the shown label: the file name followed by its
        // folder in brackets.
        row.get_value(0, path);
        row.get_value(1, label);
        rows.emplace_back(path, label);
    }
    const std::string folder = dir.path().string();
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{
                        {rom_path, "demo.nds (" + folder + ")"}, {other_path, "other.nds (" + folder + ")"}}));
    EXPECT_TRUE(widget<Gtk::Widget>("open_tree_main_sw").get_visible());
    EXPECT_EQ(widget<Gtk::TreeView>("open_tree").get_column(0)->get_title(), "Filename");
    const test::Screenshot recent = screenshot("main_window_recent_files");
    EXPECT_GT(recent.part(widget<Gtk::Widget>("open_tree_main")).colours(), 1u);  // the rows are drawn
    auto& popover = widget<Gtk::Popover>("open_menu");
    // Without the fade-in the open menu is drawn in full on its first frame.
    auto gtk_settings = Gtk::Settings::get_default();
    const bool animations = gtk_settings->property_gtk_enable_animations();
    gtk_settings->property_gtk_enable_animations() = false;
    popover.popup();
    // The open menu is drawn over the window, so its capture differs.
    EXPECT_FALSE(screenshot("main_window_open_menu").same_pixels(recent));
    EXPECT_TRUE(widget<Gtk::Widget>("open_tree").get_is_drawable());
    popover.popdown();
    // Put back so later tests run with the setting they started with.
    gtk_settings->property_gtk_enable_animations() = animations;

    // Focus alone opens nothing; activating a row opens it.
    auto& tree = widget<Gtk::TreeView>("open_tree_main");
    auto before = RomProject::get_current();
    tree.grab_focus();
    lxtest::drain_main_loop();
    EXPECT_EQ(RomProject::get_current(), before);
    // The second row, other.nds.
    const Gtk::TreeModel::Path second(store->children()[1]);
    tree.set_cursor(second);
    tree.row_activated(second, *tree.get_column(0));
    lxtest::drain_main_loop();
    ASSERT_NE(RomProject::get_current(), nullptr);
    EXPECT_EQ(RomProject::get_current()->filename(), other_path);
    // The opened file moves to the front.
    EXPECT_EQ(controller->lifecycle().recent_files(), (std::vector<std::string>{other_path, rom_path}));
}

TEST_F(MainControllerTest, GeometryIsStoredOnceOneDelayAfterTheLastOfABurstOfResizes) {
    make_controller();
    // What showing the window stored first is the starting point.
    test::process_pending();
    // Runs any save that showing the window started, so first_size is what a resize must not
    // overwrite too early.
    lxtest::run_past_timeouts(std::chrono::milliseconds(controller->frame().geometry_save_delay_ms()));
    const auto first_size = settings().get_window_size();
    // A shorter delay keeps the test short; every wait below uses it.
    controller->frame().set_geometry_save_delay_ms(300);
    const std::chrono::milliseconds delay(controller->frame().geometry_save_delay_ms());
    // Configure events give the size of the whole window, the title bar it draws itself included.
    int width = 0, height = 0;
    window->get_size(width, height);
    // Size of what the window draws around its content, added to each requested size to match the
    // configure events.
    const std::pair<int, int> frame{window->get_window()->get_width() - width,
                                    window->get_window()->get_height() - height};
    std::pair<int, int> configured{0, 0};
    // Connected before the default handler and returning false, so the window still handles every
    // configure event.
    auto watch = window->signal_configure_event().connect(
        [&](GdkEventConfigure* event) {
            configured = {event->width, event->height};
            return false;
        },
        false);

    // Five resizes, each handled before the next: a mark of the delay, started before each one,
    // comes before a save that waits a full delay after the last resize, and finds nothing stored.
    std::vector<std::optional<std::pair<int, int>>> stored_at_marks;
    std::deque<lxtest::TimeoutMark> marks;
    for (int i = 0; i < 5; ++i) {
        // Each mark fires one delay after it starts, which is before its resize. The save waits a
        // full delay from the last resize, so all five marks fire before it.
        marks.emplace_back(delay, [&] { stored_at_marks.push_back(settings().get_window_size()); });
        // Widths 900, 920, 940, 960 and 980; the last, 980 by 700, is what must end up stored.
        const std::pair<int, int> size{900 + 20 * i, 700};
        window->resize(size.first, size.second);
        // Waiting for the configure event of this size makes sure each resize is handled before
        // the next one starts.
        ASSERT_TRUE(iterate_until([&] {
            return configured == std::make_pair(size.first + frame.first, size.second + frame.second);
        })) << "step " << i;
    }
    lxtest::run_past_timeouts(delay);
    watch.disconnect();
    ASSERT_EQ(stored_at_marks.size(), 5u);
    for (size_t i = 0; i < stored_at_marks.size(); ++i) {
        EXPECT_EQ(stored_at_marks[i], first_size) << "stored too early, mark " << i;
    }
    EXPECT_EQ(settings().get_window_size(), std::make_pair(980, 700));
    EXPECT_TRUE(settings().get_window_position().has_value());
    EXPECT_FALSE(settings().get_window_maximized());
    const fs::path config = settings().config_file();
    ASSERT_TRUE(fs::exists(config));
    const auto stored = fs::last_write_time(config);
    // A second full delay with no resize must not touch the config file again.
    lxtest::run_past_timeouts(delay);
    EXPECT_EQ(fs::last_write_time(config), stored) << "written again without a new resize";
}

TEST_F(MainControllerTest, AFailedLoadLeavesNoStaleEditableView) {
    auto& scripted = make_controller();
    open(rom_path);
    ASSERT_NE(widget<Gtk::Stack>("editor_stack").get_child_by_name("es__loaded_view"), nullptr);
    const std::string broken = (dir.path() / "broken.nds").string();
    // A file holding plain text and no ROM structure, so opening it fails.
    std::ofstream(broken) << "this is no ROM";

    // The project before is unmodified, so no question comes ahead of the failed open.
    open(broken);

    EXPECT_EQ(scripted.error_titles, std::vector<std::string>{"Error opening the ROM"});
    EXPECT_EQ(RomProject::get_current(), nullptr);
    auto& stack = widget<Gtk::Stack>("editor_stack");
    EXPECT_EQ(stack.get_child_by_name("es__loaded_view"), nullptr);
    EXPECT_EQ(stack.get_visible_child_name(), "es_start");
    // The item tree is emptied too.
    EXPECT_EQ(controller->views().item_tree().store()->children().size(), 0u);
    EXPECT_FALSE(widget<Gtk::Dialog>("file_opening_dialog").get_visible());
    // Only files that opened join the recent files.
    EXPECT_EQ(controller->lifecycle().recent_files(), std::vector<std::string>{rom_path});
    EXPECT_EQ(LanternoxSettingsStore().get_recent_files(), std::vector<std::string>{rom_path});
    // Saving does nothing without a project.
    widget<Gtk::Button>("save_button").clicked();
    EXPECT_EQ(scripted.error_titles.size(), 1u);
}

TEST_F(MainControllerTest, ClosingWithModificationsAsksAndWaitsForTheSave) {
    struct Case {
        const char* name;
        std::vector<int> answers;
        bool save_fails;
        bool closes;
    };
    // save and don't save let the window close; a failed save and cancel keep it open.
    const Case cases[] = {
        {"save", {SAVE}, false, true},
        {"save-fails", {SAVE}, true, false},
        {"cancel", {Gtk::RESPONSE_CANCEL}, false, false},
        {"dont-save", {DONT_SAVE}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case; the new window's hide handler sets it again.
        window_closed = false;
        auto& scripted = make_controller();
        open(rom_path);
        scripted.questions = 0;
        mark_modified();
        // A file cannot be a folder: the save fails.
        if (c.save_fails) RomProject::get_current()->set_filename(fs::path(other_path) / "x.nds");
        // Copied from the case's vector into the prompts' deque.
        scripted.answers = {c.answers.begin(), c.answers.end()};
        bool open_during_save = false;
        // Connected on this case's builder. It is true when the saving dialog shows before the
        // window hides, which means the close waited for the save.
        widget<Gtk::Dialog>("file_opening_dialog").signal_show().connect([&] { open_during_save = !window_closed; });

        send_delete();

        EXPECT_EQ(scripted.questions, 1);
        EXPECT_EQ(window_closed, c.closes);
        // With a save answer, the modification stays only when the save failed.
        if (c.answers.front() == SAVE) {
            EXPECT_TRUE(open_during_save);
            EXPECT_EQ(RomProject::get_current()->has_modifications(), c.save_fails);
        }
        if (c.save_fails) {
            EXPECT_EQ(scripted.error_titles, std::vector<std::string>{"Error saving the ROM"});
        }
        controller.reset();
        window.reset();
    }
}

TEST_F(MainControllerTest, WithoutClientSideDecorationsTheWindowCarriesTheTitle) {
    // Set before the controller is made, so the window is built without a header title bar.
    settings().set_csd_enabled(false);
    make_controller();
    EXPECT_EQ(window->get_titlebar(), nullptr);
    auto& header = widget<Gtk::HeaderBar>("header_bar");
    // The header bar sits inside main_box instead, without a close button. The window title
    // carries the project name, while the header's title and subtitle stay empty.
    EXPECT_EQ(header.get_parent(), &widget<Gtk::Widget>("main_box"));
    EXPECT_FALSE(header.get_show_close_button());
    open(rom_path);
    EXPECT_EQ(window->get_title(), "demo.nds (Lanternox)");
    EXPECT_EQ(header.get_title(), "");
    EXPECT_EQ(header.get_subtitle(), "");
}

TEST_F(MainControllerTest, FocusChangesOfTheWindowReachTheEventManager) {
    make_controller();
    struct Case {
        GdkWindowState changed;
        GdkWindowState state;
        bool focused;
    };
    // Cases run in order, and each one inherits the focus left by the case before.
    const Case cases[] = {
        {GDK_WINDOW_STATE_FOCUSED, GDK_WINDOW_STATE_FOCUSED, true},
        // A change of another flag leaves the focus as it was.
        {GDK_WINDOW_STATE_MAXIMIZED, GDK_WINDOW_STATE_MAXIMIZED, true},
        {GDK_WINDOW_STATE_FOCUSED, GdkWindowState(0), false},
        {GDK_WINDOW_STATE_MAXIMIZED, GdkWindowState(GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FOCUSED), false},
    };
    // The last case sets the focused flag in the new state but reports only a maximize change, so
    // focus stays false from the case before.
    for (const auto& c : cases) {
        GdkEventWindowState event{};
        event.type = GDK_WINDOW_STATE;
        event.changed_mask = c.changed;
        event.new_window_state = c.state;
        // The handler lets the event go on to other handlers.
        EXPECT_FALSE(controller->frame().on_main_window_state_event(&event));
        EXPECT_EQ(EventManager::instance().get_if_main_window_has_focus(), c.focused);
    }
}


TEST_F(MainControllerTest, CrashReportsReadTheWindowItsRomAndItsView) {
    make_controller();
    // Before a ROM no view was asked for: the state cannot be told, and reports go without it.
    ASSERT_TRUE(report_state_provider());
    // The provider exists but throws until a view has been asked for.
    EXPECT_THROW(report_state_provider()(), std::exception);

    open(rom_path);
    auto after = report_state_provider()();
    ASSERT_TRUE(after.rom_filename.has_value());
    EXPECT_EQ(*after.rom_filename, RomProject::get_current()->get_rom_name());
    ASSERT_TRUE(after.rom_edition.has_value());
    // The edition text is read from the demo ROM and must contain the demo's LNXE code.
    EXPECT_NE(after.rom_edition->find("LNXE"), std::string::npos) << *after.rom_edition;
    EXPECT_EQ(after.module, "RomModule");
    EXPECT_EQ(after.view, "LxRomMainPage");
    EXPECT_TRUE(after.collect_debugging_info);
    EXPECT_TRUE(after.window.width.has_value());
    // No script debugger is open, so no open scripts are reported.
    EXPECT_FALSE(after.ssb_debugger.open_scripts.has_value());

    // The provider leaves with the window.
    controller.reset();
    EXPECT_FALSE(report_state_provider());
}

}  // namespace
}  // namespace lanternox
