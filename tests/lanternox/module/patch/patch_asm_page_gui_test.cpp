/*
 * GUI tests for the ASM patch page and the C / Rust page. They cover the per-category tabs of
 * built-in and package patches, the trust prompt before a patch folder is read, the issue dialog
 * in its four modes, and applying a patch through the dependency question, parameter dialogs,
 * error reports, save and reopen. Each expected modal window is scripted with `ModalSteps`: a
 * matcher picks the window, an action answers it, and `steps_done` counts the matched steps. A
 * catch-all `reply("", …)` placed last turns any extra box into a visible count. `apply` waits on
 * the main loop for the saved ROM to come back as a new current project.
 */
#include "lanternox/module/patch/widget/asm_page.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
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
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../../libs/lanternox_files/patch/package_writer.h"
#include "demo_patch_packages.h"
#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/app/controller/main_controller.h"
#include "lanternox/app/controller/project_lifecycle.h"
#include "lanternox/app/controller/project_view_host.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/browser.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/module/patch/widget/quelt_page.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/patch/patch_category.h"
#include "lanternox_files/patch/patcher.h"
#include "lanternox/support/main_window_environment.h"
#include "lanternox/support/modal_steps.h"
#include "nds/rom.h"
#include "patch_page_fixture.h"
#include "support/main_loop_marks.h"
#include "support/temp_dir.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using patch::LxPatchAsmPage;
using patch::LxPatchQueltPage;
using test::iterate_until;
using test::ModalSteps;
using test::reply;
using test::SeenTexts;
using Mode = LxPatchAsmPage::IssueMode;

// What the issue dialog showed when it was closed.
struct IssueSeen {
    // The heading found visible, or none when no heading was visible.
    std::optional<Mode> mode;
    bool note = false;
    std::string text;
    // The size the dialog had when it was closed, which the size test compares with the monitor.
    int width = 0;
    int height = 0;
};

// The page's issue dialog (found by its template id: it may show while the page is still being
// built), recorded (in a screenshot too when `shot` names one) and closed.
ModalSteps::Step close_issues(IssueSeen& seen, const std::string& shot = "") {
    return {[](Gtk::Window& window) {
                // Windows not built from a template have no buildable name, so the id can be null
                // and is checked before it is compared.
                const char* id = gtk_buildable_get_name(GTK_BUILDABLE(window.gobj()));
                return id && std::string(id) == "issue_dialog";
            },
            [&seen, shot](Gtk::Window& window) {
                // The screenshot is taken before the dialog is answered, while it still shows.
                if (!shot.empty()) test::screenshot(window, shot);
                const std::pair<const char*, Mode> headings[] = {{"heading_load_errors", Mode::LOAD_ERRORS},
                                                                 {"heading_load_issues", Mode::LOAD_ISSUES},
                                                                 {"heading_apply_errors", Mode::APPLY_ERRORS},
                                                                 {"heading_apply_issues", Mode::APPLY_ISSUES}};
                // Each visible heading overwrites `mode`, so if several were visible the last one
                // in this table is recorded.
                for (const auto& [id, mode] : headings) {
                    if (test::find_child<Gtk::Label>(window, id)->get_visible()) seen.mode = mode;
                }
                seen.note = test::find_child<Gtk::Label>(window, "issue_note")->get_visible();
                seen.text = test::find_child<Gtk::TextView>(window, "issue_text")->get_buffer()->get_text().raw();
                window.get_size(seen.width, seen.height);
                // The page hides the dialog on this response, as the size test checks afterwards.
                dynamic_cast<Gtk::Dialog&>(window).response(Gtk::RESPONSE_CLOSE);
                return true;
            }};
}

class PatchAsmPageTest : public test::PatchPageTest {
protected:
    LxPatchAsmPage* show_asm() { return show_page<LxPatchAsmPage>("ASM"); }

    struct Row {
        std::string name;
        std::string state;
        bool orange;
        bool operator==(const Row&) const = default;
    };
    // Reads the name from column 0, the state text from column 3 and the colour from column 4. A
    // deprecated package is the one drawn in "orange".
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
        // The tab index is the category's position in `all_patch_categories`, which is the order
        // the first test checks for the notebook.
        const auto index = std::find(all.begin(), all.end(), category) - all.begin();
        page.notebook().set_current_page(static_cast<int>(index));
        // Lets the page react to the switch, which moves the list into the new tab and refills it,
        // before the rows are read.
        lxtest::drain_main_loop();
    }

    static void select(LxPatchAsmPage& page, const std::string& name) {
        for (const auto& row : page.store()->children()) {
            Glib::ustring value;
            row.get_value(0, value);
            // Selects each row with the name. If no row has it, the selection is left as it was.
            if (value.raw() == name) page.tree().get_selection()->select(row);
        }
    }

    // Clicks "Apply" on `name` (in its tab) and waits until the ROM was saved and opened again
    // when `reopens`.
    bool apply(LxPatchAsmPage& page, lanternox_files::PatchCategory category, const std::string& name,
               bool reopens) {
        show_tab(page, category);
        select(page, name);
        // Kept to recognise the new project: a save and reopen replaces the current project
        // object.
        const auto before = RomProject::get_current();
        page.apply_button().clicked();
        // When no reopen is expected, nothing is waited for. The caller checks the boxes and the
        // unchanged project itself.
        if (!reopens) return true;
        const bool reopened = iterate_until([&] {
            auto now = RomProject::get_current();
            // Done only when a different project is current, has no unsaved changes, and is the
            // one the view host shows. The wait gives up after its limit of 30.
            return now && now != before && !now->has_modifications() && controller->views().shown_project() == now;
        }, 30);
        // Updated even when the wait timed out, so the checks that follow read whatever project is
        // now current.
        project = RomProject::get_current();
        lxtest::drain_main_loop();
        return reopened;
    }

    // A new patcher over the current project, so the answer reflects the ROM as it was reopened.
    bool applied(const std::string& name) { return project->create_patcher().is_applied(name); }

    // Reads the file on disk, so only bytes that were actually saved count.
    std::vector<uint8_t> saved_arm9() { return nds::Rom::from_file(rom_path).arm9(); }

    // The page with the demo packages in the folder, trusted; the load errors (the broken package)
    // and the warning box (the deprecated one) closed.
    LxPatchAsmPage* show_asm_with_packages() {
        // Three boxes come in this order: the trust prompt answered Yes, the load-error dialog for
        // the broken package, and the warning box for the deprecated package.
        ModalSteps steps({reply("contains custom patches", Gtk::RESPONSE_YES), close_issues(ignored_issues),
                          reply("had compatibility issues", Gtk::RESPONSE_OK)});
        LxPatchAsmPage* page = show_asm();
        EXPECT_EQ(steps.steps_done(), 3u);
        return page;
    }

    bool asm_entry_marked() {
        auto asm_entry = entry("Patches", "ASM");
        return asm_entry && asm_entry->is_modified();
    }

    // Reads a little-endian 32-bit word, so bytes 0x01 0x02 0x03 0x04 give 0x04030201. Fewer than
    // four bytes left gives 0.
    static uint32_t word_at(const std::vector<uint8_t>& bytes, size_t offset) {
        if (offset + 4 > bytes.size()) return 0;
        // The last byte is widened first. A promoted `int` shifted left by 24 would overflow for
        // bytes of 0x80 and above.
        return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | uint32_t(bytes[offset + 3]) << 24;
    }

    // Collects the load-error dialog of `show_asm_with_packages`, which those tests do not
    // inspect.
    IssueSeen ignored_issues;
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
    // One tab per category, in the order of `all_patch_categories`, each labelled with the
    // category's printed name.
    ASSERT_EQ(page->notebook().get_n_pages(), static_cast<int>(categories.size()));
    for (size_t i = 0; i < categories.size(); ++i) {
        EXPECT_EQ(page->notebook().get_tab_label_text(*page->notebook().get_nth_page(static_cast<int>(i))).raw(),
                  lanternox_files::print_name(categories[i]));
    }
    EXPECT_EQ(page->current_category(), PatchCategory::BUG_FIXES);
    EXPECT_EQ(rows(*page), (std::vector<Row>{{"DemoFastText", "Applied", false}}));

    show_tab(*page, PatchCategory::UTILITY);
    EXPECT_EQ(page->current_category(), PatchCategory::UTILITY);
    // There is a single tree, and it is reparented into the page of the current tab.
    EXPECT_EQ(page->tree().get_parent()->get_parent(), page->notebook().get_nth_page(1)) << "the list moved along";
    // Rows are sorted by name. A patch that the demo ROM cannot take shows "Not compatible".
    EXPECT_EQ(rows(*page), (std::vector<Row>{{"ChangeFixedFloorProperties", "Compatible", false},
                                             {"DemoBaseRoutines", "Compatible", false},
                                             {"EditGuestPokemon", "Compatible", false},
                                             {"ExtractDungeonData", "Not compatible", false},
                                             {"ProvideATUPXSupport", "Compatible", false},
                                             {"SpriteSizeInMonsterData", "Compatible", false}}));
    show_tab(*page, PatchCategory::NEW_MECHANIC);
    EXPECT_EQ(rows(*page), (std::vector<Row>{{"AddTypes", "Compatible", false},
                                             {"DemoQuestLog", "Compatible", false},
                                             {"ExpandPokeList", "Compatible", false}}));
    show_tab(*page, PatchCategory::IMPROVEMENT_TWEAK);
    EXPECT_EQ(rows(*page), (std::vector<Row>{{"ChangePokemonGroundAnim", "Compatible", false},
                                             {"CompressIQData", "Compatible", false},
                                             {"DemoCameraShake", "Compatible", false},
                                             {"DemoTextFilter", "Compatible", false},
                                             {"UnusedDungeonChance", "Compatible", false}}));
    test::screenshot(*window, "patch_asm_page");
    EXPECT_EQ(unexpected.steps_done(), 0u);
    // With no load or patch issues the Show Issues button stays hidden.
    EXPECT_FALSE(page->issues_button_shown());
}

TEST_F(PatchAsmPageTest, PackagesAreLoadedOnlyAfterTheTrustPromptOncePerPage) {
    lanternox_demo::write_demo_patch_packages(patch_folder);
    open_rom();
    SeenTexts trust;
    IssueSeen load_errors;
    SeenTexts warned;
    LxPatchAsmPage* page = nullptr;
    {
        // `steps_done` equal to 3 below proves that all three boxes appeared, in this order, while
        // the page was built.
        ModalSteps steps({reply("contains custom patches", Gtk::RESPONSE_YES, &trust), close_issues(load_errors),
                          reply("had compatibility issues", Gtk::RESPONSE_OK, &warned)});
        page = show_asm();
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
    // The button appears next to Apply once there are issues to show.
    EXPECT_EQ(page->show_issues_button().get_parent(), page->apply_button().get_parent());

    // The valid packages are listed; the deprecated one is orange.
    EXPECT_EQ(rows(*page), (std::vector<Row>{{"DemoFastText", "Applied", false},
                                             {"DemoOldShopFix", "Compatible", true},
                                             {"DemoOrphanFix", "Compatible", false},
                                             {"DemoPastEndFix", "Compatible", false}}));

    // Show Issues: the deprecated package's report, in a dialog of 65 % of the screen.
    IssueSeen report;
    {
        ModalSteps steps({close_issues(report, "patch_issue_dialog")});
        select(*page, "DemoOldShopFix");
        page->show_issues_button().clicked();
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    EXPECT_EQ(report.mode, Mode::LOAD_ISSUES);
    EXPECT_TRUE(report.note);
    EXPECT_NE(report.text.find("Warnings generated while processing DemoOldShopFix:\n>> demo_old_shop.vornpatch: "
                               "DeprecatedToBeRemovedWarning: "),
              std::string::npos)
        << report.text;
    EXPECT_NE(report.text.find(">> ! This will break in Lanternox Files 2.0\n"), std::string::npos) << report.text;
    Gdk::Rectangle screen;
    Gdk::Display::get_default()->get_monitor_at_window(window->get_window())->get_geometry(screen);
    // The dialog is sized to 65 % of the monitor the window is on, rounded to the nearest pixel.
    EXPECT_EQ(report.width, std::lround(screen.get_width() * 0.65));
    EXPECT_EQ(report.height, std::lround(screen.get_height() * 0.65));
    EXPECT_FALSE(page->issue_dialog().get_visible()) << "closed means hidden";

    SeenTexts none;
    {
        // A patch without issues gets a plain box instead of the issue dialog.
        ModalSteps steps({reply("no issues loading", Gtk::RESPONSE_OK, &none)});
        select(*page, "DemoFastText");
        page->show_issues_button().clicked();
        EXPECT_EQ(steps.steps_done(), 1u);
    }

    // A refresh reads the folder again, without asking again and without the warning box.
    SeenTexts again;
    IssueSeen errors_again;
    {
        // The trailing catch-all would record a repeated trust prompt or warning box. `again`
        // staying empty shows that the refresh asks nothing.
        ModalSteps steps({close_issues(errors_again), reply("", Gtk::RESPONSE_NO, &again)});
        page->refresh_button().clicked();
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    EXPECT_TRUE(again.texts.empty());
    EXPECT_EQ(errors_again.mode, Mode::LOAD_ERRORS);
    EXPECT_EQ(rows(*page).size(), 4u);
}

TEST_F(PatchAsmPageTest, AnsweringNoListsOnlyTheBuiltIns) {
    lanternox_demo::write_demo_patch_packages(patch_folder);
    open_rom();
    // The catch-all would answer a load-error dialog or warning box. A count of 1 shows that only
    // the prompt came.
    ModalSteps steps({reply("contains custom patches", Gtk::RESPONSE_NO), reply("", Gtk::RESPONSE_OK)});
    LxPatchAsmPage* page = show_asm();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(steps.steps_done(), 1u) << "no load errors: the broken package was never read";
    EXPECT_EQ(rows(*page), (std::vector<Row>{{"DemoFastText", "Applied", false}}));
    page->refresh_button().clicked();
    // Refresh reads nothing after a No either: the prompt is answered once for the page's
    // lifetime.
    EXPECT_EQ(steps.steps_done(), 1u) << "asked once per page";
}

TEST_F(PatchAsmPageTest, UnsavedChangesAreRefusedBeforeAnyQuestionAboutDependencies) {
    open_rom();
    LxPatchAsmPage* page = show_asm();
    ASSERT_NE(page, nullptr);
    // Forces unsaved changes so that the apply is refused.
    project->force_mark_as_modified();
    SeenTexts refused;
    SeenTexts more;
    ModalSteps steps({reply("Please save the ROM before applying the patch.", Gtk::RESPONSE_OK, &refused),
                      reply("", Gtk::RESPONSE_NO, &more)});
    apply(*page, PatchCategory::NEW_MECHANIC, "DemoQuestLog", false);
    EXPECT_EQ(steps.steps_done(), 1u);
    EXPECT_TRUE(more.texts.empty());
    EXPECT_EQ(RomProject::get_current(), project);
}

// The parameter dialog of a patch, found by its title; `strength` is typed into the entries left
// empty (a default of 0 shows as an empty entry; the title is text) before `response`.
ModalSteps::Step answer_parameters(const std::string& patch, int response, const std::string& strength = "") {
    // Matches the patch's parameter dialog by its title.
    return {[patch](Gtk::Window& window) {
                return dynamic_cast<Gtk::Dialog*>(&window) &&
                       window.get_title().raw() == "Settings for the \"" + patch + "\" Patch";
            },
            [response, strength](Gtk::Window& window) {
                if (!strength.empty()) {
                    std::vector<Gtk::Entry*> entries;
                    // Walks the dialog's widget tree recursively, because the entries sit at
                    // varying depths in containers.
                    std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& widget) {
                        if (auto* entry = dynamic_cast<Gtk::Entry*>(&widget)) entries.push_back(entry);
                        if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
                            for (auto* child : container->get_children()) collect(*child);
                        }
                    };
                    collect(window);
                    for (auto* entry : entries) {
                        // Only empty entries are filled, so entries already holding a default,
                        // such as the title, keep their text.
                        if (entry->get_text().empty()) entry->set_text(strength);
                    }
                }
                dynamic_cast<Gtk::Dialog&>(window).response(response);
                return true;
            }};
}

// Applying the demo's diamond: DemoQuestLog (A) needs DemoTextFilter (B, with parameters) and
// DemoCameraShake (C), both need DemoBaseRoutines (D).
constexpr size_t BASE_ROUTINES = 0x4a900;
// `TEXT_FILTER + 4` holds the word built from the typed strength, which the diamond test checks.
constexpr size_t TEXT_FILTER = 0x4a920;
constexpr size_t CAMERA_SHAKE = 0x4a980;
constexpr size_t QUEST_LOG = 0x4a9c0;

// A No must leave the ROM file untouched, which the write time and the saved program bytes
// confirm.
TEST_F(PatchAsmPageTest, DecliningTheDependencyQuestionSavesAndMarksNothing) {
    open_rom();
    LxPatchAsmPage* page = show_asm();
    ASSERT_NE(page, nullptr);
    const auto arm9_before = saved_arm9();
    const auto written_before = fs::last_write_time(rom_path);
    SeenTexts asked;
    ModalSteps steps({reply("requires some other patches", Gtk::RESPONSE_NO, &asked), reply("", Gtk::RESPONSE_OK)});
    apply(*page, PatchCategory::NEW_MECHANIC, "DemoQuestLog", false);
    EXPECT_EQ(steps.steps_done(), 1u) << "nothing follows a No";
    ASSERT_EQ(asked.texts.size(), 1u);
    // The question lists the needed patches one per line, in the walk's order.
    EXPECT_NE(asked.texts[0].find(":\nDemoBaseRoutines\nDemoCameraShake\nDemoTextFilter\n"), std::string::npos)
        << asked.texts[0];
    lxtest::drain_main_loop();
    EXPECT_EQ(RomProject::get_current(), project);
    EXPECT_FALSE(project->has_modifications());
    EXPECT_FALSE(asm_entry_marked());
    EXPECT_FALSE(applied("DemoBaseRoutines"));
    EXPECT_EQ(fs::last_write_time(rom_path), written_before);
    EXPECT_EQ(saved_arm9(), arm9_before);
}

TEST_F(PatchAsmPageTest, ApplyingThroughTheParameterDialogAppliesTheWholeDiamondSavesAndReopens) {
    open_rom();
    LxPatchAsmPage* page = show_asm();
    ASSERT_NE(page, nullptr);
    {
        // Three boxes in order: the dependency question, the parameter dialog of DemoTextFilter,
        // and the success box.
        ModalSteps steps({reply("requires some other patches", Gtk::RESPONSE_YES),
                          answer_parameters("DemoTextFilter", Gtk::RESPONSE_APPLY, "7"),
                          reply("Patch was successfully applied. The ROM will now be reloaded.", Gtk::RESPONSE_OK)});
        ASSERT_TRUE(apply(*page, PatchCategory::NEW_MECHANIC, "DemoQuestLog", true));
        EXPECT_EQ(steps.steps_done(), 3u);
    }
    const auto arm9 = saved_arm9();
    EXPECT_EQ(word_at(arm9, BASE_ROUTINES), 0xe3a0c001u);
    EXPECT_EQ(word_at(arm9, TEXT_FILTER), 0xe3a0c002u);
    EXPECT_EQ(word_at(arm9, TEXT_FILTER + 4), 0xe3a00007u) << "mov r0, #Strength with the typed 7";
    EXPECT_EQ(word_at(arm9, CAMERA_SHAKE), 0xe3a0c003u);
    EXPECT_EQ(word_at(arm9, QUEST_LOG), 0xe3a0c004u);

    // The reopened project's page shows all four applied.
    LxPatchAsmPage* reopened = show_asm();
    ASSERT_NE(reopened, nullptr);
    show_tab(*reopened, PatchCategory::NEW_MECHANIC);
    EXPECT_EQ(rows(*reopened), (std::vector<Row>{{"AddTypes", "Compatible", false},
                                                 {"DemoQuestLog", "Applied", false},
                                                 {"ExpandPokeList", "Compatible", false}}));
    show_tab(*reopened, PatchCategory::IMPROVEMENT_TWEAK);
    for (const Row& row : rows(*reopened)) {
        if (row.name == "DemoTextFilter" || row.name == "DemoCameraShake") {
            EXPECT_EQ(row.state, "Applied") << row.name;
        }
    }
    show_tab(*reopened, PatchCategory::UTILITY);
    for (const Row& row : rows(*reopened)) {
        if (row.name == "DemoBaseRoutines") {
            EXPECT_EQ(row.state, "Applied");
        }
    }
}

// The dependencies are applied in the walk's order, D then C then B, so cancelling at B
// (DemoTextFilter) keeps D and C and stops before A.
TEST_F(PatchAsmPageTest, CancellingAParameterDialogKeepsThePatchesAppliedBeforeItAndStopsThere) {
    open_rom();
    LxPatchAsmPage* page = show_asm();
    ASSERT_NE(page, nullptr);
    SeenTexts outcome;
    {
        ModalSteps steps({reply("requires some other patches", Gtk::RESPONSE_YES),
                          answer_parameters("DemoTextFilter", Gtk::RESPONSE_CLOSE),
                          reply("The ROM will now be reloaded.", Gtk::RESPONSE_OK, &outcome)});
        ASSERT_TRUE(apply(*page, PatchCategory::NEW_MECHANIC, "DemoQuestLog", true));
        EXPECT_EQ(steps.steps_done(), 3u);
    }
    EXPECT_EQ(outcome.texts, std::vector<std::string>{"Not all patches were applied successfully. The ROM will now be reloaded."});
    // The partial result is still saved, because these checks read a patcher over the reopened
    // ROM.
    EXPECT_TRUE(applied("DemoBaseRoutines"));
    EXPECT_TRUE(applied("DemoCameraShake"));
    EXPECT_FALSE(applied("DemoTextFilter"));
    EXPECT_FALSE(applied("DemoQuestLog"));
}

TEST_F(PatchAsmPageTest, FailedAppliesReportTheFailureAndStillSaveOnlyWholePatches) {
    struct Case {
        const char* package;
        bool asks_dependencies;
        std::vector<std::string> report_parts;
    };
    const std::vector<Case> cases = {
        // The walk finds no patch of the needed name: nothing was tried, so no patch is named.
        {lanternox_demo::DEMO_ORPHAN_PACKAGE,
         false,
         {"Failed applying patch '??" "?'. The ROM may be corrupted now.\n",
          "The patch 'DemoMissingRoutines' needs to be applied before you can apply 'DemoOrphanFix'. This patch could "
          "not be found."}},
        // The dependency applies; the package's second hunk runs past the end of the program.
        {lanternox_demo::DEMO_PAST_END_PACKAGE,
         true,
         {"Failed applying patch 'DemoPastEndFix'. The ROM may be corrupted now.\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package);
        // A ROM and patch folder of its own per case: the one before was saved and reopened.
        rom_path = dir.path() / (std::string(c.package) + ".nds");
        patch_folder = lanternox_files::ProjectFileManager::project_dir_of(rom_path) / "Patches";
        lanternox_demo::write_demo_rom(rom_path, {.small = true});
        lanternox_demo::write_demo_patch_packages(patch_folder);
        open_rom();
        const auto arm9_before = saved_arm9();
        LxPatchAsmPage* page = show_asm_with_packages();
        ASSERT_NE(page, nullptr);
        IssueSeen report;
        IssueSeen listed_again;
        std::vector<ModalSteps::Step> expected;
        // The orphan package fails inside the walk, before any question is asked, so only the
        // package with a found dependency gets the question.
        if (c.asks_dependencies) expected.push_back(reply("requires some other patches", Gtk::RESPONSE_YES));
        expected.push_back(close_issues(report));
        // The list is filled again before the save: the broken package's load error shows again.
        expected.push_back(close_issues(listed_again));
        {
            ModalSteps steps(std::move(expected));
            ASSERT_TRUE(apply(*page, PatchCategory::BUG_FIXES, c.package, true));
            // Three steps when the question was asked, otherwise two: the error report and the
            // repeated load errors.
            EXPECT_EQ(steps.steps_done(), c.asks_dependencies ? 3u : 2u);
        }
        EXPECT_EQ(listed_again.mode, Mode::LOAD_ERRORS);
        EXPECT_EQ(report.mode, Mode::APPLY_ERRORS);
        for (const std::string& part : c.report_parts) {
            EXPECT_NE(report.text.find(part), std::string::npos) << report.text;
        }
        const auto arm9 = saved_arm9();
        ASSERT_EQ(arm9.size(), arm9_before.size());
        // The reopened project has not read the packages; the bytes tell. The dependency whole, nothing of the failed patch: past its dependency's bytes the
        // program is as before.
        EXPECT_EQ(word_at(arm9, BASE_ROUTINES), c.asks_dependencies ? 0xe3a0c001u : word_at(arm9_before, BASE_ROUTINES));
        // From the end of the dependency's bytes onward, the program is unchanged, so no part of
        // the failed patch reached the saved file.
        EXPECT_TRUE(std::equal(arm9.begin() + BASE_ROUTINES + 0x20, arm9.end(), arm9_before.begin() + BASE_ROUTINES + 0x20));
    }
}

TEST_F(PatchAsmPageTest, ReapplyingAnAppliedPatchAsksFirstAndCancelEndsIt) {
    open_rom();
    LxPatchAsmPage* page = show_asm();
    ASSERT_NE(page, nullptr);
    const auto written_before = fs::last_write_time(rom_path);
    // The catch-all would count anything after Cancel. A count of 1 shows that Cancel ends the
    // apply.
    ModalSteps steps({reply("This patch is already applied.", Gtk::RESPONSE_CANCEL), reply("", Gtk::RESPONSE_OK)});
    apply(*page, PatchCategory::BUG_FIXES, "DemoFastText", false);
    EXPECT_EQ(steps.steps_done(), 1u);
    lxtest::drain_main_loop();
    EXPECT_EQ(RomProject::get_current(), project);
    EXPECT_FALSE(project->has_modifications());
    EXPECT_FALSE(asm_entry_marked());
    EXPECT_EQ(fs::last_write_time(rom_path), written_before);
}

// A package of the category "bug_fixes" with one hunk at 0x4aa40 that needs no other patch.
std::string bug_fix_manifest(const std::string& name, const std::string& markers) {
    // `markers` is pasted verbatim in front of "hunks", so it must be empty or end with ", ".
    // Passing "" gives an edition with hunks only.
    return R"({"version": 1, "name": ")" + name + R"(", "category": "bug_fixes", "editions": {"LX_NA": {)" + markers +
           R"("hunks": [{"binary": "arm9", "offset": "0x4aa40", "source": "a.s"}]}}})";
}
// A marker at the hunk's own offset. Its applied word is the one the warnings test reads back
// after saving.
constexpr const char* MARKER = R"("markers": [{"binary": "arm9", "offset": "0x4aa40", "original": 0,
                                              "applied": "0xe3a0c0b1"}], )";

TEST_F(PatchAsmPageTest, APackageWithoutMarkersIsALoadErrorAndIsNotListed) {
    fs::create_directories(patch_folder);
    lxtest::write_zip(patch_folder / "unmarked.vornpatch",
                      {{"patch.json", bug_fix_manifest("DemoUnmarkedFix", "")}, {"a.s", "mov r12, #0xb1\n"}});
    open_rom();
    IssueSeen errors;
    ModalSteps steps({reply("contains custom patches", Gtk::RESPONSE_YES), close_issues(errors)});
    LxPatchAsmPage* page = show_asm();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(steps.steps_done(), 2u);
    EXPECT_EQ(errors.mode, Mode::LOAD_ERRORS);
    EXPECT_NE(errors.text.find("Error loading patch package unmarked.vornpatch.\n"), std::string::npos) << errors.text;
    // The load error names the missing field, and the package stays out of the list.
    EXPECT_NE(errors.text.find("an edition has no \"markers\""), std::string::npos) << errors.text;
    EXPECT_EQ(rows(*page), (std::vector<Row>{{"DemoFastText", "Applied", false}}));
}

TEST_F(PatchAsmPageTest, AnUnsupportedRomAndAnUnreadableSettingAreShownAsErrors) {
    open_rom();
    LxPatchAsmPage* page = show_asm();
    ASSERT_NE(page, nullptr);
    SeenTexts refused;
    {
        ModalSteps steps({reply("", Gtk::RESPONSE_OK, &refused)});
        // The incompatible patch is refused with a box. No reopen is awaited and none happens.
        apply(*page, PatchCategory::UTILITY, "ExtractDungeonData", false);
        lxtest::drain_main_loop();
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    ASSERT_EQ(refused.texts.size(), 1u);
    EXPECT_NE(refused.texts[0].find("The current ROM is not supported by this patch."), std::string::npos);
    EXPECT_EQ(RomProject::get_current(), project);
    EXPECT_FALSE(asm_entry_marked());

    // A strength that is no number: the dependency was applied, the patch not; saved and reopened.
    SeenTexts fault;
    {
        // DemoTextFilter needs only DemoBaseRoutines, which is applied before the bad strength is
        // read.
        ModalSteps steps({reply("requires some other patches", Gtk::RESPONSE_YES),
                          answer_parameters("DemoTextFilter", Gtk::RESPONSE_APPLY, "strong"),
                          reply("Error applying the patch:", Gtk::RESPONSE_OK, &fault)});
        ASSERT_TRUE(apply(*page, PatchCategory::IMPROVEMENT_TWEAK, "DemoTextFilter", true));
        EXPECT_EQ(steps.steps_done(), 3u);
    }
    ASSERT_EQ(fault.texts.size(), 1u);
    EXPECT_NE(fault.texts[0].find("Error applying the patch:\nInvalid values for some settings provided. Please try "
                                  "again."),
              std::string::npos)
        << fault.texts[0];
    // The dependency survived the failed apply and was saved with the ROM.
    EXPECT_TRUE(applied("DemoBaseRoutines"));
    EXPECT_FALSE(applied("DemoTextFilter"));
}

TEST_F(PatchAsmPageTest, WarningsOfAnApplyShowInTheApplyIssueDialogBeforeTheSuccess) {
    fs::create_directories(patch_folder);
    lxtest::write_zip(patch_folder / "warned.vornpatch", {{"patch.json", bug_fix_manifest("DemoWarnedFix", MARKER)},
                                                          {"a.s", "mov r12, #0xb1\n.warning \"check this\"\n"}});
    open_rom();
    LxPatchAsmPage* page = nullptr;
    {
        // Only the trust prompt comes: the folder holds just the valid warned package, so there
        // are no load errors.
        ModalSteps steps({reply("contains custom patches", Gtk::RESPONSE_YES)});
        page = show_asm();
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    ASSERT_NE(page, nullptr);
    IssueSeen issues;
    SeenTexts outcome;
    {
        // The apply issue dialog is closed first and the success box follows. A count of 2 proves
        // that order.
        ModalSteps steps({close_issues(issues), reply("", Gtk::RESPONSE_OK, &outcome)});
        ASSERT_TRUE(apply(*page, PatchCategory::BUG_FIXES, "DemoWarnedFix", true));
        EXPECT_EQ(steps.steps_done(), 2u);
    }
    EXPECT_EQ(issues.mode, Mode::APPLY_ISSUES);
    EXPECT_TRUE(issues.note);
    EXPECT_NE(issues.text.find("Warnings generated while processing DemoWarnedFix:\n>> a.s:2: AssemblerWarning: "
                               "check this\n"),
              std::string::npos)
        << issues.text;
    EXPECT_EQ(outcome.texts, std::vector<std::string>{"Patch was successfully applied. The ROM will now be reloaded."});
    // The marker word is now in the saved program, which is how the reopened ROM sees the patch as
    // applied.
    EXPECT_EQ(word_at(saved_arm9(), 0x4aa40), 0xe3a0c0b1u);
}

TEST_F(PatchAsmPageTest, TheNativeCodePageShowsItsThumbnailAndOpensTheThreeAddresses) {
    open_rom();
    std::vector<std::string> opened;
    set_browser_opener([&](const std::string& url) { opened.push_back(url); });
    // The C / Rust page is looked up by its tree entry title.
    LxPatchQueltPage* page = show_page<LxPatchQueltPage>("C / Rust");
    ASSERT_NE(page, nullptr);
    auto pixbuf = page->thumbnail_image().get_pixbuf();
    ASSERT_TRUE(pixbuf);
    EXPECT_EQ(pixbuf->get_width(), 480);
    page->thumbnail_button().clicked();
    page->c_readme_button().clicked();
    page->rust_readme_button().clicked();
    // The three buttons open their addresses in the order they were clicked, each through the
    // recording opener.
    EXPECT_EQ(opened, (std::vector<std::string>{patch::QUELT_TUTORIAL_URL, patch::QUELT_README_URL, patch::QUELT_RUST_README_URL}));
    test::screenshot(*window, "patch_quelt_page");
}

}  // namespace
}  // namespace lanternox
