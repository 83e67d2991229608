/*
 * Tests of the patch module under a GTK test harness. Each case writes a small demo ROM into a
 * temporary config directory, reloads the modules, opens a RomProject on it and fills an ItemTree
 * with the patch module's entries. The cases check the shape of that tree and its status page.
 * They also check that effect tables come back cached and that marking them flags both a file path
 * and the tree rows. Finally they check that the parameter dialog lists settings in order, reads
 * typed values, and fails on unreadable numbers or on being closed. Modal dialogs are answered by
 * ModalSteps callbacks that recognise the dialog by identity and act on it while run() is blocked.
 */
#include "lanternox/module/patch/module.h"

#include <glibmm/main.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/module/patch/controller/param_dialog_controller.h"
#include "lanternox/module/patch/controller/patch_canceled_error.h"
#include "lanternox_files/data_cd/data_cd.h"
#include "lanternox_files/monster/val_list.h"
#include "lanternox_files/patch/patch_errors.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox/support/modal_steps.h"
#include "support/screenshot.h"
#include "support/temp_config_dir.h"
#include "support/main_loop_marks.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using lanternox_files::PatchParameters;
using patch::ParamDialogController;
using patch::PatchCanceledError;
using patch::PatchModule;
using test::ModalSteps;

// Depth-first, pre-order search in get_children() order: returns the widget itself if it is a
// Grid, else the first Grid found below it, else nullptr.
Gtk::Grid* find_grid(Gtk::Widget& widget) {
    if (auto* grid = dynamic_cast<Gtk::Grid*>(&widget)) return grid;
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) {
            if (auto* found = find_grid(*child)) return found;
        }
    }
    return nullptr;
}

class PatchModuleTest : public test::GtkTest {
protected:
    // Runs the base suite setup first, then initialises gtkmm's internals once for the whole suite
    // before any case builds widgets.
    static void SetUpTestSuite() {
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    // Order matters: the ROM is written inside the temporary config directory, so that directory
    // must exist first. The project components are saved before load_modules so TearDown can
    // restore them. Modules::reset clears modules left by an earlier case. The project is loaded
    // before the "patch" module is looked up, and the tree is finalized only after the module has
    // added its items.
    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
        temp_config.emplace("config");
        rom_path = temp_config->path() / "demo.nds";
        lanternox_demo::write_demo_rom(rom_path, {.small = true});
        settings = std::make_unique<LanternoxSettingsStore>();
        saved_components = project_components();
        Modules::reset();
        load_modules(*settings);
        project = std::make_shared<RomProject>(rom_path, nullptr);
        project->load();
        module = std::dynamic_pointer_cast<PatchModule>(project->get_module("patch"));
        // A fatal assertion here ends SetUp, so no case body runs with a null or non-patch module.
        ASSERT_TRUE(module);
        tree.set_root({.name = "demo.nds"});
        module->load_tree_items(tree);
        tree.finalize();
    }
    // Releases in roughly reverse order of creation. The view goes before the window that holds
    // it, and the module before its project. Components are restored before the settings and the
    // temporary directory are dropped. window and view are set only by cases that show widgets,
    // hence the null check.
    void TearDown() override {
        if (window) window->hide();
        view.reset();
        window.reset();
        module.reset();
        project.reset();
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        GtkTest::TearDown();
    }

    // The first top-level row; at() throws std::out_of_range if the tree has no top-level entries.
    ItemTreeEntryRef patches_row() const { return tree.root()->children().at(0); }
    std::string label(const ItemTreeEntryRef& row) const {
        // Reads the row's final_label column through its tree iterator and returns the raw UTF-8
        // text.
        return Glib::ustring((*row.iter())[ItemTree::columns().final_label]).raw();
    }

    const lanternox_files::NamedList<lanternox_files::Pmd2PatchParameter>& text_filter_parameters() {
        // Parameters declared for the "DemoTextFilter" ASM patch in the ROM's static data; the
        // dialog tests pass these to ParamDialogController::run.
        return project->load_rom_data()->asm_patches_constants.patches.get("DemoTextFilter").parameters;
    }

    ProjectComponents saved_components;
    // Held in an optional so SetUp can create it and TearDown can delete the directory before the
    // base teardown.
    std::optional<lxtest::TempConfigDir> temp_config;
    fs::path rom_path;
    std::unique_ptr<LanternoxSettingsStore> settings;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<PatchModule> module;
    ItemTree tree;
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<Gtk::Widget> view;
};

TEST_F(PatchModuleTest, PatchesIsAStatusPageWithItsFiveLines) {
    // The module contributes exactly one top-level row, "Patches", rendered as a status page whose
    // record holds icon, title and description.
    ASSERT_EQ(tree.root()->children().size(), 1u);
    const ItemTreeEntry entry = patches_row().entry();
    EXPECT_EQ(entry.name, "Patches");
    EXPECT_EQ(entry.icon, "lanternox-e-patch-symbolic");
    EXPECT_EQ(entry.module, module.get());
    ASSERT_NE(entry.view_class, nullptr);
    EXPECT_EQ(entry.view_class->name(), "LxStatusPage");
    auto status = entry.item_data.record<LxStatusPageData>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->icon_name, "lanternox-illust-patch");
    EXPECT_EQ(status->title, "Patches");
    EXPECT_EQ(status->description,
              "In this section you can apply built-in ASM patches, your own ASM patches and custom\n"
              "item-, move- and special process effects written in Assembler.\n"
              "\n"
              "You will also find information on how to write your own\n"
              "patches and effects in the C and Rust programming languages.");

    // Below it the assembly patches, then the page about C and Rust.
    const auto children = patches_row().children();
    ASSERT_EQ(children.size(), 2u);
    const std::pair<const char*, const char*> expected[] = {{"ASM", "LxPatchAsmPage"}, {"C / Rust", "LxPatchQueltPage"}};
    for (size_t i = 0; i < children.size(); ++i) {
        const ItemTreeEntry child = children[i].entry();
        EXPECT_EQ(child.name, expected[i].first);
        EXPECT_EQ(child.icon, "lanternox-e-patch-symbolic");
        EXPECT_EQ(child.module, module.get());
        ASSERT_NE(child.view_class, nullptr);
        EXPECT_EQ(child.view_class->name(), expected[i].second);
        // The child pages carry a zero ItemData rather than a status record.
        EXPECT_EQ(child.item_data, ItemData(0));
    }
    // Below "ASM" the three effect code tables.
    const auto effect_rows = children[0].children();
    ASSERT_EQ(effect_rows.size(), 3u);
    const std::tuple<const char*, const char*, const char*> effect_pages[] = {
        {"Special Process Effects", "lanternox-e-special-symbolic", "LxPatchSPEffectsPage"},
        {"Item Effects", "lanternox-e-item-symbolic", "LxPatchItemEffectsPage"},
        {"Move Effects", "lanternox-e-move-symbolic", "LxPatchMoveEffectsPage"}};
    for (size_t i = 0; i < effect_rows.size(); ++i) {
        const ItemTreeEntry child = effect_rows[i].entry();
        const auto& [name, icon, page] = effect_pages[i];
        EXPECT_EQ(child.name, name);
        EXPECT_EQ(child.icon, icon);
        EXPECT_EQ(child.module, module.get());
        ASSERT_NE(child.view_class, nullptr);
        EXPECT_EQ(child.view_class->name(), page);
        EXPECT_EQ(child.item_data, ItemData(0));
    }

    // Builds the status page widget from the entry's view class and item data, then shows it in a
    // 700x460 window for a screenshot.
    view = entry.view_class->create_widget(*module, entry.item_data);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(700, 460);
    window->add(*view);
    window->show_all();
    test::screenshot(*window, "patch_status_page");
}

TEST_F(PatchModuleTest, TablesComeFromTheCacheAndMarksReachFileAndTree) {
    EXPECT_TRUE(module->has_sp_effects() && module->has_item_effects() && module->has_move_effects() &&
                module->has_metronome_pool());
    // Two calls yield equal results, showing the move effect table is served from a cache rather
    // than rebuilt per call.
    EXPECT_EQ(module->get_move_effects(), module->get_move_effects());
    EXPECT_EQ(module->get_move_effects()->nb_items(), 550u);
    EXPECT_EQ(module->get_move_effects()->nb_effects(), 12u);
    EXPECT_EQ(module->get_item_effects()->nb_items(), 1400u);
    EXPECT_EQ(module->get_sp_effects()->nb_effects(), 8u);
    EXPECT_FALSE(module->get_metronome_pool()->get_list(4).empty());
    // Reading the tables alone must not flag the project as modified.
    EXPECT_FALSE(project->has_modifications());

    // The entries below "ASM": special processes, items, moves.
    struct Mark {
        // Pointer to the marking method, the file path it should flag, and the index of the row
        // below "ASM" that should show as modified.
        void (PatchModule::*mark)();
        const char* path;
        size_t entry;
    };
    const auto asm_row = patches_row().children().at(0);
    for (Mark m : {Mark{&PatchModule::mark_move_effects_as_modified, PatchModule::MOVE_EFFECTS, 2},
                   Mark{&PatchModule::mark_item_effects_as_modified, PatchModule::ITEM_EFFECTS, 1},
                   Mark{&PatchModule::mark_sp_effects_as_modified, PatchModule::SP_EFFECTS, 0},
                   Mark{&PatchModule::mark_metronome_pool_as_modified, PatchModule::METRONOME_POOL, 2}}) {
        SCOPED_TRACE(m.path);
        EXPECT_FALSE(project->is_modified(m.path));
        ((*module).*m.mark)();
        EXPECT_TRUE(project->is_modified(m.path));
        EXPECT_TRUE(asm_row.children().at(m.entry).is_modified());
    }
    // Marks propagate upward: the "ASM" row and the "Patches" row also report modified.
    EXPECT_TRUE(asm_row.is_modified());
    EXPECT_TRUE(patches_row().is_modified());
    EXPECT_TRUE(project->has_modifications());
}

TEST_F(PatchModuleTest, ApplyingPatchesMarksTheProjectWithoutAFile) {
    module->mark_asm_patches_as_modified();
    EXPECT_TRUE(project->has_modifications());
    // Applying ASM patches flags the project without adding any path to the modified list. Only
    // the "ASM" row (index 0) is marked, not "C / Rust" (index 1).
    EXPECT_TRUE(project->get_modified_paths().empty());
    EXPECT_TRUE(patches_row().children().at(0).is_modified()) << "the ASM entry";
    EXPECT_FALSE(patches_row().children().at(1).is_modified());
    EXPECT_TRUE(patches_row().is_modified());
}

// The controls of the dialog's grid, row by row: label text and control.
std::vector<std::pair<std::string, Gtk::Widget*>> grid_rows(Gtk::Dialog& dialog) {
    auto* grid = find_grid(dialog);
    std::vector<std::pair<std::string, Gtk::Widget*>> rows;
    if (!grid) return rows;
    // Scans rows from 0 until one has no widget in column 0, so an empty row ends the list.
    // Non-label cells are recorded as "?", and the column-1 control may be null.
    for (int row = 0; grid->get_child_at(0, row); ++row) {
        auto* label = dynamic_cast<Gtk::Label*>(grid->get_child_at(0, row));
        rows.emplace_back(label ? label->get_text().raw() : "?", grid->get_child_at(1, row));
    }
    return rows;
}

TEST_F(PatchModuleTest, TheParameterDialogShowsRowsInOrderWithTheirDefaults) {
    window = std::make_unique<Gtk::Window>();
    window->show();
    ParamDialogController controller(*window);
    Gtk::Dialog& dialog = controller.dialog();
    std::vector<std::pair<std::string, Gtk::Widget*>> rows;
    std::string title;
    // The single step fires only for this controller's dialog. It records the rows and title,
    // fills row 0 and row 3, takes a screenshot and answers Apply, all while run() below is
    // blocked in the dialog's loop.
    ModalSteps steps({{[&](Gtk::Window& w) { return &w == &dialog; },
                       [&](Gtk::Window&) {
                           rows = grid_rows(dialog);
                           title = dialog.get_title();
                           // The surrounding spaces are deliberate; the expected result Strength
                           // 12 shows that whitespace around a number is accepted.
                           static_cast<Gtk::Entry*>(rows.at(0).second)->set_text(" 12 ");
                           // Selecting combo id "2" comes back as the string value of "Mode".
                           static_cast<Gtk::ComboBoxText*>(rows.at(3).second)->set_active_id("2");
                           test::screenshot(dialog, "patch_param_dialog");
                           dialog.response(Gtk::RESPONSE_APPLY);
                           return true;
                       }}});
    PatchParameters values = controller.run("DemoTextFilter", text_filter_parameters());
    EXPECT_EQ(steps.steps_done(), 1u);
    EXPECT_EQ(title, "Settings for the \"DemoTextFilter\" Patch");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].first, "Filter strength:");
    EXPECT_EQ(rows[1].first, "Text speed:");
    EXPECT_EQ(rows[2].first, "Title text:");
    EXPECT_EQ(rows[3].first, "Filter mode:");
    // A default of 0 leaves the entry empty; 5 shows.
    EXPECT_EQ(static_cast<Gtk::Entry*>(rows[1].second)->get_text(), "5");
    // run() hides the dialog before returning.
    EXPECT_FALSE(dialog.get_visible());

    // Untouched rows keep their defaults: Speed 5 as an integer and Title as an empty string.
    EXPECT_EQ(values, (PatchParameters{{"Strength", int64_t{12}},
                                       {"Speed", int64_t{5}},
                                       {"Title", std::string("")},
                                       {"Mode", std::string("2")}}));
}

TEST_F(PatchModuleTest, NumbersThatDoNotReadAndClosingTheWindowFail) {
    window = std::make_unique<Gtk::Window>();
    window->show();
    // One sign at most.
    for (const char* typed : {"12.5", "0x10", "", "1 2", "+", "+-5", "-+5", "++5", "--5"}) {
        SCOPED_TRACE(typed);
        // A fresh controller and dialog per input, so each run starts from the parameter defaults.
        ParamDialogController controller(*window);
        Gtk::Dialog& dialog = controller.dialog();
        ModalSteps steps({{[&](Gtk::Window& w) { return &w == &dialog; },
                           [&](Gtk::Window&) {
                               static_cast<Gtk::Entry*>(grid_rows(dialog).at(0).second)->set_text(typed);
                               dialog.response(Gtk::RESPONSE_APPLY);
                               return true;
                           }}});
        try {
            controller.run("DemoTextFilter", text_filter_parameters());
            ADD_FAILURE() << "read";
        } catch (const lanternox_files::PatchNotConfiguredError& e) {
            EXPECT_EQ(std::string(e.what()), "Invalid values for some settings provided. Please try again.");
            EXPECT_EQ(e.error, "Invalid values for some settings provided. Please try again.");
            // A failed read is reported against "*" rather than a single named parameter.
            EXPECT_EQ(e.config_parameter, "*");
        }
    }
    // Leading and trailing whitespace such as a tab or newline, and one leading sign, are
    // accepted.
    EXPECT_EQ(patch::read_integer_setting("\t-7\n"), -7);
    EXPECT_EQ(patch::read_integer_setting("+3"), 3);

    ParamDialogController controller(*window);
    Gtk::Dialog& dialog = controller.dialog();
    ModalSteps steps({{[&](Gtk::Window& w) { return &w == &dialog; },
                       [&](Gtk::Window&) {
                           // What the window manager's close button does.
                           GdkEvent* event = gdk_event_new(GDK_DELETE);
                           // gdk_event_free drops a reference on the event's window, so one is
                           // taken here to keep the dialog's GdkWindow reference count balanced.
                           event->any.window = GDK_WINDOW(g_object_ref(dialog.get_window()->gobj()));
                           gtk_main_do_event(event);
                           gdk_event_free(event);
                           return true;
                       }}});
    // Closing the dialog through a delete event raises PatchCanceledError rather than
    // PatchNotConfiguredError.
    EXPECT_THROW(controller.run("DemoTextFilter", text_filter_parameters()), PatchCanceledError);
    EXPECT_EQ(steps.steps_done(), 1u);
}

}  // namespace
}  // namespace lanternox
