/*
 * GTK tests for the patch pages of the main window. The ASM page lists built-in patches per
 * category tab, asks before reading the project's patch package folder, and reports issues in a
 * dialog. It refuses to apply with unsaved changes, and the C / Rust page shows a thumbnail and
 * opens three links. The fixture writes a demo ROM into a temporary directory and builds the main
 * window and controller. Tests open the ROM through the controller and pick a page from the item
 * tree. ModalSteps answers the dialogs, using steps built by reply and close_issues.
 */
#include "lanternox/module/patch/widget/asm_page.h"

#include <glibmm/main.h>
#include <gtkmm/applicationwindow.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/notebook.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeselection.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo_patch_packages.h"
#include "demo_rom.h"
#include "gtk_test.h"
#include "lanternox/app/controller/main_controller.h"
#include "lanternox/app/controller/project_lifecycle.h"
#include "lanternox/app/controller/project_view_host.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/browser.h"
#include "lanternox/core/ui/item_tree.h"
#include "lanternox/module/patch/widget/quelt_page.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/patch/patch_category.h"
#include "lanternox_files/patch/patcher.h"
#include "main_window_environment.h"
#include "modal_steps.h"
#include "nds/rom.h"
#include "support/main_loop_marks.h"
#include "support/temp_dir.h"
#include "widget_lookup.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using patch::LxPatchAsmPage;
using patch::LxPatchQueltPage;
using test::ModalSteps;
using Mode = LxPatchAsmPage::IssueMode;

// Runs main-context iterations until `done` holds or the time limit fires.
bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    lxtest::TimeoutMark bound(limit);
    while (!done() && !bound.fired()) g_main_context_iteration(nullptr, TRUE);
    // `done` is checked once more, so a condition that became true on the last iteration counts
    // even if the limit fired too.
    return done();
}

std::string text_of(Gtk::MessageDialog& box) {
    return box.property_text().get_value().raw();
}

// What a step saw of the window it answered.
struct Seen {
    std::vector<std::string> texts;
};

// A message box whose text holds `part`, answered with `response`.
ModalSteps::Step reply(const std::string& part, int response, Seen* seen = nullptr) {
    return {[part](Gtk::Window& window) {
                auto* box = dynamic_cast<Gtk::MessageDialog*>(&window);
                return box && text_of(*box).find(part) != std::string::npos;
            },
            [response, seen](Gtk::Window& window) {
                auto& box = dynamic_cast<Gtk::MessageDialog&>(window);
                // The text is recorded before the response, while the box is still showing.
                if (seen) seen->texts.push_back(text_of(box));
                box.response(response);
                return true;
            }};
}

// What the issue dialog showed when it was closed.
struct IssueSeen {
    std::optional<Mode> mode;
    bool note = false;
    std::string text;
    int width = 0;
    int height = 0;
};

// The page's issue dialog (found by its template id: it may show while the page is still being
// built), recorded and closed.
ModalSteps::Step close_issues(IssueSeen& seen) {
    return {[](Gtk::Window& window) {
                // gtk_buildable_get_name gives null for windows not built from a template, hence
                // the null check.
                const char* id = gtk_buildable_get_name(GTK_BUILDABLE(window.gobj()));
                return id && std::string(id) == "issue_dialog";
            },
            [&seen](Gtk::Window& window) {
                const std::pair<const char*, Mode> headings[] = {{"heading_load_errors", Mode::LOAD_ERRORS},
                                                                 {"heading_load_issues", Mode::LOAD_ISSUES},
                                                                 {"heading_apply_errors", Mode::APPLY_ERRORS},
                                                                 {"heading_apply_issues", Mode::APPLY_ISSUES}};
                // Each visible heading sets the mode. If several were visible, the last in this
                // array wins; if none was, mode stays empty.
                for (const auto& [id, mode] : headings) {
                    if (test::find_child<Gtk::Label>(window, id)->get_visible()) seen.mode = mode;
                }
                seen.note = test::find_child<Gtk::Label>(window, "issue_note")->get_visible();
                seen.text = test::find_child<Gtk::TextView>(window, "issue_text")->get_buffer()->get_text().raw();
                // The size is taken before the response closes the dialog.
                window.get_size(seen.width, seen.height);
                // `seen` is captured by reference, so the caller's IssueSeen must outlive the
                // ModalSteps using this step.
                dynamic_cast<Gtk::Dialog&>(window).response(Gtk::RESPONSE_CLOSE);
                return true;
            }};
}

class PatchAsmPageTest : public test::GtkTest {
protected:
    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
        // The environment's config directory is set up before the ROM and window.
        env.emplace(dir.path() / "config");
        rom_path = dir.path() / "demo.nds";
        lanternox_demo::write_demo_rom(rom_path, {.small = true});
        // Only the path is computed; the folder is not created here, which lets the listing test
        // check that nothing creates it.
        patch_folder = lanternox_files::ProjectFileManager::project_dir_of(rom_path) / "Patches";
        window = test::MainWindowEnvironment::load_main_window(builder);
        controller = std::make_unique<MainController>(builder, *window, *env->settings);
        window->show();
        // Draining lets the window finish showing before a test starts.
        lxtest::drain_main_loop();
    }

    void TearDown() override {
        // A test installs an opener that captures a local vector, so it is cleared before anything
        // else.
        set_browser_opener(nullptr);
        controller.reset();
        if (window) window->hide();
        window.reset();
        builder.reset();
        // Pending events run before the environment they may use is torn down.
        lxtest::drain_main_loop();
        env.reset();
        GtkTest::TearDown();
    }

    void open_rom() {
        controller->lifecycle().open_file(rom_path.string());
        // Opening completes through the main loop, so this waits for a current project to appear.
        ASSERT_TRUE(iterate_until([] { return RomProject::get_current() != nullptr; }));
        project = RomProject::get_current();
        lxtest::drain_main_loop();
    }

    // Searches two levels of the item tree by final label and returns the first child named `name`
    // under the top row `under`, or nothing.
    std::optional<ItemTreeEntryRef> entry(const std::string& under, const std::string& name) {
        auto label = [](const ItemTreeEntryRef& row) {
            return Glib::ustring((*row.iter())[ItemTree::columns().final_label]).raw();
        };
        for (const auto& top : controller->views().item_tree().root()->children()) {
            if (label(top) != under) continue;
            for (const auto& child : top.children()) {
                if (label(child) == name) return child;
            }
        }
        return std::nullopt;
    }

    // Shows a page below "Patches" and waits until it is built; prompts it shows go to `steps`.
    template <typename Page>
    Page* show_page(const std::string& name) {
        auto row = entry("Patches", name);
        // A page that is not in the tree gives nullptr.
        if (!row) return nullptr;
        controller->load_view_main_list(*row);
        // The wait's result is ignored; the lookup after draining decides what is returned.
        iterate_until([&] { return test::find_child<Page>(*window, Page::class_name()) != nullptr; });
        lxtest::drain_main_loop();
        return test::find_child<Page>(*window, Page::class_name());
    }

    LxPatchAsmPage* show_asm() { return show_page<LxPatchAsmPage>("ASM"); }

    struct Row {
        std::string name;
        std::string state;
        bool orange;
        bool operator==(const Row&) const = default;
    };
    // Reads column 0 as name, 3 as state and 4 as colour; only the colour "orange" sets the flag.
    static std::vector<Row> rows(LxPatchAsmPage& page) {
        std::vector<Row> found;
        for (const auto& row : page.store()->children()) {
            Glib::ustring name, state, colour;
            row.get_value(0, name);
            row.get_value(3, state);
            row.get_value(4, colour);
            found.push_back({name.raw(), state.raw(), colour.raw() == "orange"});
        }
        return found;
    }

    void show_tab(LxPatchAsmPage& page, lanternox_files::PatchCategory category) {
        const auto& all = lanternox_files::all_patch_categories();
        // The tab index is the category's position in all_patch_categories, the same order the
        // tabs are built in.
        const auto index = std::find(all.begin(), all.end(), category) - all.begin();
        page.notebook().set_current_page(static_cast<int>(index));
        lxtest::drain_main_loop();
    }

    static void select(LxPatchAsmPage& page, const std::string& name) {
        for (const auto& row : page.store()->children()) {
            Glib::ustring value;
            row.get_value(0, value);
            // Selects every row with that name; none is selected when no row matches.
            if (value.raw() == name) page.tree().get_selection()->select(row);
        }
    }

    // Clicks "Apply" on `name` (in its tab) and waits until the ROM was saved and opened again
    // when `reopens`.
    bool apply(LxPatchAsmPage& page, lanternox_files::PatchCategory category, const std::string& name,
               bool reopens) {
        show_tab(page, category);
        select(page, name);
        // The current project is remembered so that a reopened ROM can be told apart from it.
        const auto before = RomProject::get_current();
        page.apply_button().clicked();
        if (!reopens) return true;
        const bool reopened = iterate_until([&] {
            auto now = RomProject::get_current();
            // Reopened means a different project instance that has no modifications.
            return now && now != before && !now->has_modifications();
        });
        project = RomProject::get_current();
        lxtest::drain_main_loop();
        return reopened;
    }

    // Asks the patcher of `project`, so after a reopen this depends on apply having refreshed
    // `project`.
    bool applied(const std::string& name) { return project->create_patcher().is_applied(name); }

    // Reads the ROM file from disk, so it shows the saved state rather than the loaded one.
    std::vector<uint8_t> saved_arm9() { return nds::Rom::from_file(rom_path).arm9(); }

    void screenshot(Gtk::Window& shown, const std::string& name) {
        // Screenshots go to build/screenshots beside the parent of the source app directory.
        const fs::path shots = fs::path(LANTERNOX_SOURCE_APP_DIR).parent_path() / "build" / "screenshots";
        fs::create_directories(shots);
        lxtest::drain_main_loop();
        auto* gdk_window = shown.get_window()->gobj();
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_window, 0, 0, gdk_window_get_width(gdk_window),
                                                     gdk_window_get_height(gdk_window));
        // When no pixbuf could be taken, no file is written and the test goes on.
        if (shot) {
            gdk_pixbuf_save(shot, (shots / name).c_str(), "png", nullptr, nullptr);
            g_object_unref(shot);
        }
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

using lanternox_files::PatchCategory;

TEST_F(PatchAsmPageTest, TabsListTheBuiltInsOfTheirCategorySortedWithTheirStates) {
    open_rom();
    // Any box at all would be a prompt that has no business here: no packages, nothing to ask.
    ModalSteps unexpected({reply("", Gtk::RESPONSE_NO)});
    LxPatchAsmPage* page = show_asm();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(fs::exists(patch_folder)) << "listing creates no folder";

    const auto& categories = lanternox_files::all_patch_categories();
    // There is one tab per category, labelled with its print name and in the order of
    // all_patch_categories.
    ASSERT_EQ(page->notebook().get_n_pages(), static_cast<int>(categories.size()));
    for (size_t i = 0; i < categories.size(); ++i) {
        EXPECT_EQ(page->notebook().get_tab_label_text(*page->notebook().get_nth_page(static_cast<int>(i))).raw(),
                  lanternox_files::print_name(categories[i]));
    }
    EXPECT_EQ(page->current_category(), PatchCategory::BUG_FIXES);
    // The first tab shown is bug fixes.
    EXPECT_EQ(rows(*page), (std::vector<Row>{{"DemoFastText", "Applied", false}}));

    show_tab(*page, PatchCategory::UTILITY);
    EXPECT_EQ(page->current_category(), PatchCategory::UTILITY);
    // A single tree view is shared by the tabs; showing a tab moves it into that tab's page.
    EXPECT_EQ(page->tree().get_parent()->get_parent(), page->notebook().get_nth_page(1)) << "the list moved along";
    // Rows are sorted by name, with compatibility worked out against the loaded ROM.
    EXPECT_EQ(rows(*page), (std::vector<Row>{{"ChangeFixedFloorProperties", "Not compatible", false},
                                             {"DemoBaseRoutines", "Compatible", false},
                                             {"EditGuestPokemon", "Compatible", false},
                                             {"ExtractDungeonData", "Not compatible", false},
                                             {"ProvideATUPXSupport", "Compatible", false},
                                             {"SpriteSizeInMonsterData", "Compatible", false}}));
    show_tab(*page, PatchCategory::NEW_MECHANIC);
    EXPECT_EQ(rows(*page), (std::vector<Row>{{"AddTypes", "Compatible", false},
                                             {"DemoQuestLog", "Compatible", false},
                                             {"ExpandPokeList", "Compatible", false}}));
    screenshot(*window, "patch_asm_page.png");
    EXPECT_EQ(unexpected.steps_done(), 0u);
    EXPECT_FALSE(page->issues_button_shown());
}

TEST_F(PatchAsmPageTest, PackagesAreLoadedOnlyAfterTheTrustPromptOncePerPage) {
    lanternox_demo::write_demo_patch_packages(patch_folder);
    open_rom();
    Seen trust;
    IssueSeen load_errors;
    Seen warned;
    LxPatchAsmPage* page = nullptr;
    {
        // The prompts come in this order: trust question (answered yes), load-error dialog, then
        // the compatibility warning box.
        ModalSteps steps({reply("contains custom patches", Gtk::RESPONSE_YES, &trust), close_issues(load_errors),
                          reply("had compatibility issues", Gtk::RESPONSE_OK, &warned)});
        page = show_asm();
        // The count is checked inside the scope, before the ModalSteps object is destroyed.
        EXPECT_EQ(steps.steps_done(), 3u);
    }
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(trust.texts.size(), 1u);
    EXPECT_NE(trust.texts[0].find("Only continue if you trust the authors"), std::string::npos);
    EXPECT_EQ(load_errors.mode, Mode::LOAD_ERRORS);
    EXPECT_FALSE(load_errors.note);
    EXPECT_NE(load_errors.text.find("Error loading patch package demo_broken.vornpatch.\n"), std::string::npos)
        << load_errors.text;
    EXPECT_TRUE(page->issues_button_shown());
    // The issues button sits in the same container as the apply button.
    EXPECT_EQ(page->show_issues_button().get_parent(), page->apply_button().get_parent());

    // The valid packages are listed; the deprecated one is orange.
    EXPECT_EQ(rows(*page), (std::vector<Row>{{"DemoFastText", "Applied", false},
                                             {"DemoOldShopFix", "Compatible", true},
                                             {"DemoOrphanFix", "Compatible", false},
                                             {"DemoPastEndFix", "Compatible", false}}));

    // Show Issues: the deprecated package's report, in a dialog of 65 % of the 1600 x 1000 screen.
    IssueSeen report;
    {
        ModalSteps steps({close_issues(report)});
        select(*page, "DemoOldShopFix");
        page->show_issues_button().clicked();
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    EXPECT_EQ(report.mode, Mode::LOAD_ISSUES);
    // Issue reports for a package show the note; the load-error dialog above did not.
    EXPECT_TRUE(report.note);
    EXPECT_NE(report.text.find("Warnings generated while processing DemoOldShopFix:\n>> demo_old_shop.vornpatch: "
                               "DeprecatedToBeRemovedWarning: "),
              std::string::npos)
        << report.text;
    EXPECT_NE(report.text.find(">> ! This will break in Lanternox Files 2.0\n"), std::string::npos) << report.text;
    EXPECT_EQ(report.width, 1040);
    EXPECT_EQ(report.height, 650);
    // The dialog is hidden rather than destroyed, so the page still holds it.
    EXPECT_FALSE(page->issue_dialog().get_visible()) << "closed means hidden";

    Seen none;
    {
        // A package with no issues gets a plain message box instead of the issue dialog.
        ModalSteps steps({reply("no issues loading", Gtk::RESPONSE_OK, &none)});
        select(*page, "DemoFastText");
        page->show_issues_button().clicked();
        EXPECT_EQ(steps.steps_done(), 1u);
    }

    // A refresh reads the folder again, without asking again and without the warning box.
    Seen again;
    IssueSeen errors_again;
    {
        // The second step catches any further box, such as a trust question, and must stay unused.
        ModalSteps steps({close_issues(errors_again), reply("", Gtk::RESPONSE_NO, &again)});
        page->refresh_button().clicked();
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    EXPECT_TRUE(again.texts.empty());
    EXPECT_EQ(errors_again.mode, Mode::LOAD_ERRORS);
    // The refresh lists the same four packages as before.
    EXPECT_EQ(rows(*page).size(), 4u);
}

TEST_F(PatchAsmPageTest, AnsweringNoListsOnlyTheBuiltIns) {
    lanternox_demo::write_demo_patch_packages(patch_folder);
    open_rom();
    // The second step matches any box and would count if packages were read after the refusal.
    ModalSteps steps({reply("contains custom patches", Gtk::RESPONSE_NO), reply("", Gtk::RESPONSE_OK)});
    LxPatchAsmPage* page = show_asm();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(steps.steps_done(), 1u) << "no load errors: the broken package was never read";
    EXPECT_EQ(rows(*page), (std::vector<Row>{{"DemoFastText", "Applied", false}}));
    page->refresh_button().clicked();
    EXPECT_EQ(steps.steps_done(), 1u) << "asked once per page";
}

TEST_F(PatchAsmPageTest, UnsavedChangesAreRefusedBeforeAnyQuestionAboutDependencies) {
    open_rom();
    LxPatchAsmPage* page = show_asm();
    ASSERT_NE(page, nullptr);
    // Marking the project modified makes apply refuse before it asks about dependencies.
    project->force_mark_as_modified();
    Seen refused;
    Seen more;
    ModalSteps steps({reply("Please save the ROM before applying the patch.", Gtk::RESPONSE_OK, &refused),
                      reply("", Gtk::RESPONSE_NO, &more)});
    // With reopens false, apply returns as soon as the button is clicked.
    apply(*page, PatchCategory::NEW_MECHANIC, "DemoQuestLog", false);
    EXPECT_EQ(steps.steps_done(), 1u);
    EXPECT_TRUE(more.texts.empty());
    // The same project stays current, so nothing was saved or reopened.
    EXPECT_EQ(RomProject::get_current(), project);
}

TEST_F(PatchAsmPageTest, TheNativeCodePageShowsItsThumbnailAndOpensTheThreeAddresses) {
    open_rom();
    std::vector<std::string> opened;
    // The opener records each address instead of opening a browser; TearDown removes it.
    set_browser_opener([&](const std::string& url) { opened.push_back(url); });
    LxPatchQueltPage* page = show_page<LxPatchQueltPage>("C / Rust");
    ASSERT_NE(page, nullptr);
    auto pixbuf = page->thumbnail_image().get_pixbuf();
    ASSERT_TRUE(pixbuf);
    EXPECT_EQ(pixbuf->get_width(), 480);
    page->thumbnail_button().clicked();
    page->c_readme_button().clicked();
    page->rust_readme_button().clicked();
    // Addresses are expected in the order the three buttons were clicked.
    EXPECT_EQ(opened, (std::vector<std::string>{patch::QUELT_TUTORIAL_URL, patch::QUELT_README_URL, patch::QUELT_RUST_README_URL}));
    screenshot(*window, "patch_quelt_page.png");
}

}  // namespace
}  // namespace lanternox
