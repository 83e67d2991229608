/*
 * Exercises the GTK effect-table pages of the patch module (move, item and special-process
 * effects, plus the move page's pool list) by driving their widgets directly and checking the
 * module's tables, the project's modified marks and the dialogs shown. Each test opens a demo ROM
 * through the shared fixture, shows a page by its tree path and pokes buttons, cell "edited"
 * signals, combo choices and clipboard pastes. Modal dialogs are answered through scripted
 * ModalSteps, and file choosers through an answerer installed with answer_chooser that also
 * records the chooser titles. Some tests rewrite files inside the ROM before opening it, to reach
 * empty, missing or damaged tables.
 */
#include "lanternox/module/patch/widget/effects_page.h"

#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/combobox.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/stack.h>
#include <gtkmm/textbuffer.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeselection.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/app/controller/main_window_frame.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/ui/browser.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/patch/module.h"
#include "lanternox_files/data_cd/data_cd.h"
#include "lanternox_files/monster/val_list.h"
#include "nds/rom.h"
#include "patch_page_fixture.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using patch::LxPatchEffectsPage;
using patch::LxPatchItemEffectsPage;
using patch::LxPatchMoveEffectsPage;
using patch::LxPatchSPEffectsPage;
using patch::PatchModule;
using test::iterate_until;
using test::ModalSteps;
using test::reply;
using test::SeenTexts;
using test::titled;

// Exact texts of the import result dialogs; the ModalSteps replies match on them, so a changed
// wording in the page breaks these tests.
constexpr const char* IMPORTED = "ASM code imported successfully.";
constexpr const char* IMPORT_FAILED = "Error importing ASM code.";

// Serialises each 32-bit word least significant byte first, so {0xe12fff1e} becomes 1e ff 2f e1.
// This is the byte order the effect code is compared in.
Bytes words(std::initializer_list<uint32_t> values) {
    Bytes bytes;
    for (uint32_t word : values) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    }
    return bytes;
}

// Reads the whole file as bytes. A missing or unreadable file gives an empty vector, because the
// failed stream's iterator already equals the end iterator. The extra parentheses keep the line
// from parsing as a function declaration.
Bytes read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, and the default ofstream mode truncates, so an existing longer
// file is replaced entirely.
void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Fixture adding page lookup, row helpers, signal emitters and a recording file-chooser answerer
// on top of the shared patch page fixture.
class PatchEffectsPageTest : public test::PatchPageTest {
protected:
    template <typename Page>
    Page* show_effects(const std::string& name) {
        // Every effect page sits under the "Patches" > "ASM" branch of the main tree. The tests
        // treat a null result as the page not having been shown.
        return show_page<Page>(std::vector<std::string>{"Patches", "ASM", name});
    }
    LxPatchMoveEffectsPage* show_moves() { return show_effects<LxPatchMoveEffectsPage>("Move Effects"); }

    std::shared_ptr<PatchModule> module() {
        // Null if the "patch" module is not a PatchModule, as dynamic_pointer_cast returns an
        // empty pointer on a failed cast.
        return std::dynamic_pointer_cast<PatchModule>(project->get_module("patch"));
    }

    bool marked(const std::vector<std::string>& names) {
        // A row that cannot be found counts as not marked rather than failing.
        auto row = entry(names);
        return row && row->is_modified();
    }

    // The path (as the cell's "edited" signal gives it) of the entries row of entry `number`.
    static std::string entry_path(LxPatchEffectsPage& page, int number) {
        // Entries are listed by name, not by number, so the row must be searched by the number in
        // column 0; the returned path is usually not the number itself.
        for (const auto& row : page.entries()->children()) {
            int value = -1;
            row.get_value(0, value);
            if (value == number) return page.entries()->get_path(row).to_string().raw();
        }
        // An empty path when no row carries that number.
        return {};
    }
    // Column 2 of an entries row holds the entry's effect; -1 means no row has that number.
    static int row_effect(LxPatchEffectsPage& page, int number) {
        for (const auto& row : page.entries()->children()) {
            int value = -1;
            row.get_value(0, value);
            if (value != number) continue;
            int effect = -1;
            row.get_value(2, effect);
            return effect;
        }
        return -1;
    }
    static void edit(Gtk::CellRendererText& cell, const std::string& path, const std::string& text) {
        // Emits the renderer's "edited" signal as GTK would after in-place editing, so the page's
        // handler receives exactly the typed text, unvalidated.
        g_signal_emit_by_name(cell.gobj(), "edited", path.c_str(), text.c_str());
    }
    // Collects the entry numbers in column 0 of the users list, which shows the entries on the
    // chosen effect.
    static std::vector<int> users(LxPatchEffectsPage& page) {
        std::vector<int> found;
        for (const auto& row : page.users()->children()) {
            int value = -1;
            row.get_value(0, value);
            found.push_back(value);
        }
        return found;
    }
    static void choose(LxPatchEffectsPage& page, int effect) {
        // Setting the combo only queues its handlers; draining the main loop lets the page update
        // the chosen effect and the users list before the test reads them.
        page.effect_choice().set_active(effect);
        lxtest::drain_main_loop();
    }

    // Choosers that answer `answer` and remember the titles they were asked with.
    void answer_chooser(fs::path answer) {
        // emplace destroys any earlier answerer before installing this one. The lambda copies
        // `answer`, so the path outlives the caller's variable.
        chooser_answers.emplace([this, answer](const ChoosePathOptions& options) {
            chooser_titles.push_back(options.title);
            return std::optional<fs::path>(answer);
        });
    }

    // A fresh ROM of the given variant, opened.
    void open_variant(const std::string& name, const lanternox_demo::DemoOptions& options) {
        // Each variant gets its own file in the test folder, named after the case, so one case's
        // ROM never reuses another's.
        rom_path = dir.path() / (name + ".nds");
        lanternox_demo::write_demo_rom(rom_path, options);
        open_rom();
    }

    // Filled by the answerer; tests clear it before the action whose single chooser title they
    // check.
    std::vector<std::string> chooser_titles;
    // Holds the installed answerer; empty until answer_chooser is first called.
    std::optional<test::ChoosePathAnswers> chooser_answers;
};

TEST_F(PatchEffectsPageTest, TheMovePageListsEntriesByNameWithTheEffectChoiceAndThePool) {
    open_rom();
    LxPatchMoveEffectsPage* page = show_moves();
    ASSERT_NE(page, nullptr);
    // Demo ROM has all files, so the stack shows "editor", not the "na" notice.
    ASSERT_TRUE(page->available());
    EXPECT_EQ(page->stack().get_visible_child_name(), "editor");
    const auto table = module()->get_move_effects();
    const auto names = project->get_string_provider()->get_all(StringType::MOVE_NAMES);
    // One row per table entry.
    ASSERT_EQ(page->entries()->children().size(), table->nb_items());
    // Sorted by name in byte order, equal names by number.
    std::pair<std::string, int> before{"", -1};
    for (const auto& row : page->entries()->children()) {
        int number = 0;
        Glib::ustring name;
        row.get_value(0, number);
        row.get_value(1, name);
        // Entries past the end of the move names get an empty name instead of failing.
        const std::string expected = static_cast<size_t>(number) < names.size() ? names[number] : std::string();
        EXPECT_EQ(name.raw(), expected);
        EXPECT_LE(before, std::make_pair(name.raw(), number));
        before = {name.raw(), number};
    }
    // The demo move table has 12 effects (0 to 11), each listed in the combo under the label
    // "Effect N" in column 1.
    ASSERT_EQ(page->effect_rows()->children().size(), 12u);
    Glib::ustring label;
    page->effect_rows()->children()[11]->get_value(1, label);
    EXPECT_EQ(label.raw(), "Effect 11");
    // With nothing chosen yet the page starts on effect 0 and lists its users.
    EXPECT_EQ(page->chosen_effect(), 0u);
    EXPECT_EQ(users(*page).size(), table->get_all_of(0).size());
    // The pool in pool order; a value past the move names shows an empty name.
    const auto pool = module()->get_metronome_pool()->get_list(4);
    ASSERT_EQ(page->pool_rows()->children().size(), pool.size());
    for (size_t i = 0; i < pool.size(); ++i) {
        guint move = 0;
        Glib::ustring name;
        page->pool_rows()->children()[i]->get_value(0, move);
        page->pool_rows()->children()[i]->get_value(1, name);
        EXPECT_EQ(move, pool[i]);
        EXPECT_EQ(name.raw(), pool[i] < names.size() ? names[pool[i]] : std::string());
    }
    // Go to: the selected entry's effect, on the effect tab.
    const std::string path = entry_path(*page, 7);
    // In the demo, entry 7 is on effect 7, so "Go to" chooses effect 7, switches the notebook to
    // the effect tab (page 1), and entry 7 then appears among its users.
    page->entries_tree().get_selection()->select(Gtk::TreeModel::Path(path));
    page->goto_button().clicked();
    EXPECT_EQ(page->chosen_effect(), 7u);
    EXPECT_EQ(page->notebook().get_current_page(), 1);
    const std::vector<int> sharing = users(*page);
    EXPECT_NE(std::find(sharing.begin(), sharing.end(), 7), sharing.end());
    // Navigating and choosing are views only; nothing is marked modified.
    EXPECT_FALSE(project->has_modifications());
    test::screenshot(*window, "patch_move_effects_page");
}

TEST_F(PatchEffectsPageTest, TypingAnEntrysEffectTakesOnlyNumbersOfExistingEffects) {
    open_rom();
    LxPatchMoveEffectsPage* page = show_moves();
    ASSERT_NE(page, nullptr);
    const auto table = module()->get_move_effects();
    // Valid effect numbers are 0 to 11, so "12" is the first number past the end.
    ASSERT_EQ(table->nb_effects(), 12u);
    choose(*page, 11);
    // Choosing effect 11 first makes the users list show whether entry 5 moved onto it.
    ASSERT_TRUE(users(*page).empty()) << "the demo leaves its last effect unused";
    const std::string path = entry_path(*page, 5);
    struct Case {
        const char* typed;
        int effect;  // afterwards
        bool taken;
    };
    // Entry 5 starts on effect 5. Out of range, negative, non-numeric and empty text are all
    // refused and leave it there. " 11 " is taken, so surrounding spaces are accepted, and entry 5
    // then becomes effect 11's only user.
    const Case cases[] = {{"12", 5, false}, {"-1", 5, false}, {"eleven", 5, false}, {"", 5, false}, {" 11 ", 11, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        edit(page->entry_effect_cell(), path, c.typed);
        EXPECT_EQ(table->get_item_effect_id(5), c.effect);
        EXPECT_EQ(row_effect(*page, 5), c.effect);
        EXPECT_EQ(users(*page), c.taken ? std::vector<int>{5} : std::vector<int>{});
        // The change marks the file, each tree level up to "Patches", and the window title, which
        // gains a leading "*".
        EXPECT_EQ(project->is_modified(PatchModule::MOVE_EFFECTS), c.taken);
        EXPECT_EQ(marked({"Patches", "ASM", "Move Effects"}), c.taken);
        EXPECT_EQ(marked({"Patches", "ASM"}), c.taken);
        EXPECT_EQ(marked({"Patches"}), c.taken);
        EXPECT_EQ(controller->frame().title_text().starts_with("*"), c.taken) << controller->frame().title_text();
    }
    // Only the branch of the changed table is marked; the sibling Item Effects entry stays clean.
    EXPECT_FALSE(marked({"Patches", "ASM", "Item Effects"}));
}

TEST_F(PatchEffectsPageTest, RemovingAnEffectChoosesTheOneNowInItsPlaceAndRefusesUsedOnes) {
    open_rom();
    // Ten effects, every entry on effect 0: only effect 0 is in use.
    const auto table = module()->get_move_effects();
    // Putting every entry on effect 0 leaves effects 1 to 9 unused, so they can be removed without
    // refusal.
    for (size_t i = 0; i < table->nb_items(); ++i) table->set_item_effect_id(i, 0);
    // The higher effect goes first so that 10 still names the same effect after 11 is gone.
    table->del_effect_code(11);
    table->del_effect_code(10);
    ASSERT_EQ(table->nb_effects(), 10u);
    LxPatchMoveEffectsPage* page = show_moves();
    ASSERT_NE(page, nullptr);

    struct Case {
        int removed;
        size_t chosen;          // afterwards
        uint32_t chosen_first;  // the first word of the chosen effect's code: mov r0, #<old number>
    };
    // Effect 3 of 10, then the last of the nine left.
    const Case cases[] = {{3, 3, 0xe3a00004}, {8, 7, 0xe3a00008}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        const size_t count = table->nb_effects();
        choose(*page, c.removed);
        // Prepared with one reply but expected to run none: removing an unused effect must not ask
        // for confirmation.
        ModalSteps none({reply("", Gtk::RESPONSE_OK)});
        page->remove_effect_button().clicked();
        EXPECT_EQ(none.steps_done(), 0u);
        EXPECT_EQ(table->nb_effects(), count - 1);
        EXPECT_EQ(page->effect_rows()->children().size(), count - 1);
        EXPECT_EQ(page->chosen_effect(), c.chosen);
        EXPECT_EQ(Bytes(table->get_effect_code(c.chosen).begin(), table->get_effect_code(c.chosen).begin() + 4),
                  words({c.chosen_first}));
        EXPECT_TRUE(project->is_modified(PatchModule::MOVE_EFFECTS));
    }

    // Effect 0 is used by every entry: refused with the table's reason, nothing changes.
    choose(*page, 0);
    SeenTexts refused;
    {
        // The refusal dialog's text is captured so its reason can be checked.
        ModalSteps steps({titled("Cannot delete this effect.", Gtk::RESPONSE_OK, &refused)});
        page->remove_effect_button().clicked();
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    ASSERT_EQ(refused.texts.size(), 1u);
    EXPECT_NE(refused.texts[0].find("still used"), std::string::npos) << refused.texts[0];
    // The refusal leaves the count at the 8 left after the two removals above.
    EXPECT_EQ(table->nb_effects(), 8u);
    EXPECT_EQ(page->effect_rows()->children().size(), 8u);
    EXPECT_EQ(page->chosen_effect(), 0u);
}

TEST_F(PatchEffectsPageTest, AnAddedEffectIsChosenAndExportsAsItsBranch) {
    open_rom();
    struct Case {
        const char* entry;
        Bytes code;
        const char* export_title;
        const char* mark_path;
    };
    // The byte sequences are the code an added effect exports: one value for the special-process
    // page, and a shared one for the item and move pages.
    const Case cases[] = {
        {"Special Process Effects", {0x1C, 0x02, 0x00, 0xEA}, "Export Special Process Effect ASM Code...",
         PatchModule::SP_EFFECTS},
        {"Item Effects", {0x64, 0x09, 0x00, 0xEA}, "Export Item Effect ASM Code...", PatchModule::ITEM_EFFECTS},
        {"Move Effects", {0x64, 0x09, 0x00, 0xEA}, "Export Move Effect ASM Code...", PatchModule::MOVE_EFFECTS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        LxPatchEffectsPage* page = nullptr;
        // Each entry name maps to its own page class; the rest of the loop works only through the
        // common base.
        if (std::string(c.entry) == "Special Process Effects") page = show_effects<LxPatchSPEffectsPage>(c.entry);
        if (std::string(c.entry) == "Item Effects") page = show_effects<LxPatchItemEffectsPage>(c.entry);
        if (std::string(c.entry) == "Move Effects") page = show_effects<LxPatchMoveEffectsPage>(c.entry);
        ASSERT_NE(page, nullptr);
        const size_t count = page->effect_table()->nb_effects();
        page->add_effect_button().clicked();
        EXPECT_EQ(page->effect_table()->nb_effects(), count + 1);
        // The new effect is appended, so its number is the old count, and it becomes the chosen
        // one.
        EXPECT_EQ(page->chosen_effect(), count);
        EXPECT_TRUE(project->is_modified(c.mark_path));

        // Exported at once: exactly the four bytes, over a longer file.
        const fs::path target = dir.path() / "exported.bin";
        // A longer existing file at the target checks that the export replaces the file rather
        // than writing over its start.
        write_file(target, "a longer file that was there before");
        chooser_titles.clear();
        answer_chooser(target);
        page->export_button().clicked();
        // The export must contain only the new effect's code, with nothing left of the earlier
        // text.
        EXPECT_EQ(read_file(target), c.code);
        EXPECT_EQ(chooser_titles, std::vector<std::string>{c.export_title});
    }
}

TEST_F(PatchEffectsPageTest, TheSpecialProcessPageAddsProcessesWithEffectZeroInNumberOrder) {
    open_rom();
    auto* page = show_effects<LxPatchSPEffectsPage>("Special Process Effects");
    ASSERT_NE(page, nullptr);
    const size_t count = page->effect_table()->nb_items();
    // The add-process button is a pointer, so a null result here fails the test instead of
    // crashing it.
    ASSERT_NE(page->add_sp_button(), nullptr);
    page->add_sp_button()->clicked();
    EXPECT_EQ(page->effect_table()->nb_items(), count + 1);
    // A new process is appended with effect 0, so its number is the old item count.
    EXPECT_EQ(page->effect_table()->get_item_effect_id(count), 0);
    ASSERT_EQ(page->entries()->children().size(), count + 1);
    // Unlike the move page, special processes are listed by number, so row i holds process i.
    for (size_t i = 0; i < count + 1; ++i) {
        int number = -1;
        page->entries()->children()[i]->get_value(0, number);
        EXPECT_EQ(number, static_cast<int>(i));
    }
    EXPECT_TRUE(project->is_modified(PatchModule::SP_EFFECTS));
    EXPECT_TRUE(marked({"Patches", "ASM", "Special Process Effects"}));
    test::screenshot(*window, "patch_sp_effects_page");

    // Its link buttons open the same two addresses as the other pages'.
    std::vector<std::string> opened;
    // Replaces the browser call, so clicks only record the addresses.
    set_browser_opener([&](const std::string& url) { opened.push_back(url); });
    page->repo_button().clicked();
    page->asm_editor_button().clicked();
    // Even this page's repository button opens REPO_MOVE_EFFECTS.
    EXPECT_EQ(opened, (std::vector<std::string>{REPO_MOVE_EFFECTS, patch::ASM_EDITOR_URL}));
}

TEST_F(PatchEffectsPageTest, ImportAssemblesAsmFilesAndStoresEverythingElseRaw) {
    open_rom();
    LxPatchMoveEffectsPage* page = show_moves();
    ASSERT_NE(page, nullptr);
    const auto table = module()->get_move_effects();
    const std::string source = "mov r0, #5\nbx lr\n";
    // The expected machine code for the source: mov r0, #5 then bx lr, as two little-endian words.
    const Bytes assembled = words({0xe3a00005, 0xe12fff1e});
    const Bytes raw(source.begin(), source.end());
    struct Case {
        const char* file;  // below the test's folder
        Bytes code;
    };
    // Only a final extension of "asm" in any letter case is assembled. ".s", no extension and a
    // dot in a folder name all store the source text as raw bytes.
    const Case cases[] = {
        {"code.ASM", assembled},
        {"code.s", raw},
        {"code", raw},
        // The extension is what follows the last dot of the whole path.
        {"folder.asm/code", raw},
    };
    // Each case imports into its own effect (1 to 4), so a case's result cannot be mistaken for an
    // earlier one's.
    int effect = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        choose(*page, effect);
        const fs::path file = dir.path() / c.file;
        write_file(file, source);
        chooser_titles.clear();
        answer_chooser(file);
        ModalSteps steps({reply(IMPORTED, Gtk::RESPONSE_OK)});
        page->import_button().clicked();
        EXPECT_EQ(steps.steps_done(), 1u);
        EXPECT_EQ(table->get_effect_code(effect), c.code);
        // The chooser title names the page's table.
        EXPECT_EQ(chooser_titles, std::vector<std::string>{"Import Move Effect ASM Code..."});
        ++effect;
    }
    EXPECT_TRUE(project->is_modified(PatchModule::MOVE_EFFECTS));
}

TEST_F(PatchEffectsPageTest, FailedImportsReportTheFaultAndMarkNothing) {
    open_rom();
    LxPatchMoveEffectsPage* page = show_moves();
    ASSERT_NE(page, nullptr);
    const auto table = module()->get_move_effects();
    // An assembler that never ends: the runner's time limit ends it.
    const fs::path slow_tools = dir.path() / "slow_tools";
    // A fake assembler in its own folder that only sleeps, so the import can finish only through
    // the toolchain's time limit.
    write_file(slow_tools / "arm-none-eabi-as", "#!/bin/sh\nsleep 60\n");
    // owner_all includes execute permission, which the shell script needs to be run at all.
    fs::permissions(slow_tools / "arm-none-eabi-as", fs::perms::owner_all);
    struct Case {
        const char* what;
        std::string source;
        std::optional<lanternox_files::ArmToolchain> tools;
        std::vector<std::string> message_parts;
    };
    const std::vector<Case> cases = {
        {"does not assemble", "mov r0, #5\nfoo r1\n", std::nullopt, {":2:", "foo r1"}},
        {"assembler hangs",
         "mov r0, #5\n",
         lanternox_files::ArmToolchain{.tool_dir = slow_tools, .time_limit = std::chrono::milliseconds(300)},
         {}},
    };
    choose(*page, 3);
    const Bytes before = table->get_effect_code(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // value_or gives a default ArmToolchain when the case names none, so each case resets the
        // assembler and the slow one does not carry over.
        page->set_assembler(c.tools.value_or(lanternox_files::ArmToolchain{}));
        const fs::path file = dir.path() / "bad.asm";
        write_file(file, c.source);
        answer_chooser(file);
        SeenTexts failure;
        // The success reply is a second step that must stay unused: exactly one dialog, the
        // failure, may appear.
        ModalSteps steps({titled(IMPORT_FAILED, Gtk::RESPONSE_OK, &failure), reply(IMPORTED, Gtk::RESPONSE_OK)});
        page->import_button().clicked();
        EXPECT_EQ(steps.steps_done(), 1u);
        ASSERT_EQ(failure.texts.size(), 1u);
        for (const std::string& part : c.message_parts) {
            EXPECT_NE(failure.texts[0].find(part), std::string::npos) << failure.texts[0];
        }
        // A failed import leaves the effect's code and every modified mark as they were.
        EXPECT_EQ(table->get_effect_code(3), before);
        EXPECT_FALSE(project->has_modifications());
        EXPECT_FALSE(marked({"Patches", "ASM", "Move Effects"}));
    }
}

TEST_F(PatchEffectsPageTest, EachPasteImportsAtOnceAndEmptiesTheBox) {
    open_rom();
    LxPatchMoveEffectsPage* page = show_moves();
    ASSERT_NE(page, nullptr);
    const auto table = module()->get_move_effects();
    choose(*page, 2);
    auto clipboard = Gtk::Clipboard::get();
    SeenTexts imported;
    for (uint32_t value : {7u, 8u}) {
        SCOPED_TRACE(value);
        // Each paste carries a different value, so the second import must replace the first's
        // code.
        clipboard->set_text("mov r0, #" + std::to_string(value) + "\nbx lr\n");
        ModalSteps steps({reply(IMPORTED, Gtk::RESPONSE_OK, &imported)});
        // Emitting "paste-clipboard" mimics the user's paste; the clipboard is read
        // asynchronously, so the result is awaited with iterate_until below.
        g_signal_emit_by_name(page->paste_box().gobj(), "paste-clipboard");
        EXPECT_TRUE(iterate_until([&] { return steps.steps_done() == 1; }));
        // The paste box is emptied after each import so it can take the next paste.
        EXPECT_EQ(page->paste_box().get_buffer()->get_text().raw(), "");
        // mov r0, #value is encoded as 0xe3a00000 with the value in the low bits, followed by bx
        // lr.
        EXPECT_EQ(table->get_effect_code(2), words({0xe3a00000 | value, 0xe12fff1e}));
    }
    // One shared SeenTexts records both success dialogs, proving each paste imported on its own.
    EXPECT_EQ(imported.texts.size(), 2u);
    EXPECT_TRUE(project->is_modified(PatchModule::MOVE_EFFECTS));
}

TEST_F(PatchEffectsPageTest, FixingTheMoveCountPadsTo559AndAlwaysMarks) {
    struct Case {
        const char* what;
        size_t extra;  // entries added to the demo's 550 before the page shows
        size_t expected;
    };
    // The count is padded up to 559 but never cut: 550 becomes 559, while 560 stays 560 and is
    // still marked modified.
    const Case cases[] = {{"550 entries", 0, 559}, {"560 entries", 10, 560}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_variant(c.what, {.small = true});
        const auto table = module()->get_move_effects();
        // The extra entries are added to the table before the page is shown, so the page starts
        // from the larger count.
        for (size_t i = 0; i < c.extra; ++i) table->add_item_effect_id(1);
        LxPatchMoveEffectsPage* page = show_moves();
        ASSERT_NE(page, nullptr);
        const size_t before = table->nb_items();
        SeenTexts told;
        {
            ModalSteps steps({titled("Fix Number of Moves", Gtk::RESPONSE_OK, &told)});
            // The fix asks for confirmation first; the dialog's text states the target count of
            // 559.
            page->fix_moves_button()->clicked();
            EXPECT_EQ(steps.steps_done(), 1u);
        }
        ASSERT_EQ(told.texts.size(), 1u);
        EXPECT_NE(told.texts[0].find("change the number of moves to 559"), std::string::npos);
        EXPECT_EQ(table->nb_items(), c.expected);
        // Padding entries get effect 0; with 560 entries there are none to check.
        for (size_t i = before; i < table->nb_items(); ++i) EXPECT_EQ(table->get_item_effect_id(i), 0) << i;
        EXPECT_EQ(page->entries()->children().size(), c.expected);
        EXPECT_TRUE(project->is_modified(PatchModule::MOVE_EFFECTS));
    }
}

TEST_F(PatchEffectsPageTest, ThePoolIsEditedRowByRowAndWrittenWhole) {
    open_rom();
    LxPatchMoveEffectsPage* page = show_moves();
    ASSERT_NE(page, nullptr);
    const auto model = module()->get_metronome_pool();
    const auto names = project->get_string_provider()->get_all(StringType::MOVE_NAMES);
    std::vector<uint32_t> expected = model->get_list(4);
    // At least 7 entries are needed for the row 5 removal below.
    ASSERT_GT(expected.size(), 6u);
    auto shown = [&] {
        std::vector<uint32_t> values;
        for (const auto& row : page->pool_rows()->children()) {
            guint value = 0;
            row.get_value(0, value);
            values.push_back(static_cast<uint32_t>(value));
        }
        return values;
    };

    // Typed numbers: only whole, non-negative ones are taken.
    for (const char* ignored : {"x", "-3", "4294967296"}) {
        // Path "0" is the pool's first row.
        edit(*page->pool_move_cell(), "0", ignored);
        EXPECT_EQ(model->get_list(4), expected) << ignored;
    }
    EXPECT_FALSE(project->is_modified(PatchModule::METRONOME_POOL));
    edit(*page->pool_move_cell(), "0", "12");
    expected[0] = 12;
    EXPECT_EQ(model->get_list(4), expected);
    Glib::ustring name;
    page->pool_rows()->children()[0]->get_value(1, name);
    // The row's name follows the new number, with an empty name past the end of the names.
    EXPECT_EQ(name.raw(), names.size() > 12 ? names[12] : std::string());
    EXPECT_TRUE(project->is_modified(PatchModule::METRONOME_POOL));
    // The pool is edited on the Move Effects page, so that tree entry is marked.
    EXPECT_TRUE(marked({"Patches", "ASM", "Move Effects"}));

    page->pool_add_button()->clicked();
    // A new pool row is appended with value 0.
    expected.push_back(0);
    EXPECT_EQ(model->get_list(4), expected);

    // Two rows at once: both go, the later first (removing the earlier first would shift it).
    page->pool_tree()->get_selection()->select(Gtk::TreeModel::Path("2"));
    page->pool_tree()->get_selection()->select(Gtk::TreeModel::Path("5"));
    page->pool_remove_button()->clicked();
    // Mirrors the page's order on the expected list: erasing index 5 before index 2 keeps both
    // indices valid.
    expected.erase(expected.begin() + 5);
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(model->get_list(4), expected);
    // Writing the pool back whole keeps its 4-byte element size.
    EXPECT_EQ(model->element_size(), 4);
    EXPECT_EQ(shown(), expected);
}

TEST_F(PatchEffectsPageTest, PagesWithoutTheirFilesShowTheNotice) {
    struct Case {
        const char* what;
        lanternox_demo::DemoOptions options;
        bool moves;
        bool others;
    };
    // Without the pool, only the move page shows the notice. Without the effect tables, all three
    // pages do. Showing the notice marks nothing.
    const Case cases[] = {
        {"no pool", {.small = true, .no_metronome_pool = true}, false, true},
        {"no tables", {.small = true, .no_effect_tables = true}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_variant(c.what, c.options);
        auto* moves = show_effects<LxPatchMoveEffectsPage>("Move Effects");
        ASSERT_NE(moves, nullptr);
        EXPECT_EQ(moves->available(), c.moves);
        EXPECT_EQ(moves->stack().get_visible_child_name(), c.moves ? "editor" : "na");
        if (!c.others) test::screenshot(*window, "patch_effects_not_available");
        auto* items = show_effects<LxPatchItemEffectsPage>("Item Effects");
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(items->stack().get_visible_child_name(), c.others ? "editor" : "na");
        auto* processes = show_effects<LxPatchSPEffectsPage>("Special Process Effects");
        ASSERT_NE(processes, nullptr);
        EXPECT_EQ(processes->stack().get_visible_child_name(), c.others ? "editor" : "na");
        EXPECT_FALSE(project->has_modifications());
    }
}

TEST_F(PatchEffectsPageTest, AnEmptyTableWaitsForItsFirstEffect) {
    {  // tables of no entry and no effect
        // Rewrites the ROM on disk before the fixture opens it, so the module loads the empty
        // tables from the start.
        nds::Rom rom = nds::Rom::from_file(rom_path);
        // A DATA_CD serialised from no entries and no effects, stored as both the special-process
        // and move tables.
        const Bytes empty = lanternox_files::FileType::DATA_CD.serialize(lanternox_files::DataCD({}, {}));
        rom.set_file(PatchModule::SP_EFFECTS, empty);
        rom.set_file(PatchModule::MOVE_EFFECTS, empty);
        rom.save_to_file(rom_path);
    }
    open_rom();
    auto* page = show_effects<LxPatchSPEffectsPage>("Special Process Effects");
    ASSERT_NE(page, nullptr);
    // An empty table still loads, so the editor shows rather than the notice.
    ASSERT_EQ(page->stack().get_visible_child_name(), "editor");
    const auto table = page->effect_table();
    ASSERT_EQ(table->nb_effects(), 0u);
    // Every control that needs an existing effect, including the add-process button, since a new
    // process would take effect 0.
    const std::vector<Gtk::Widget*> waiting = {&page->remove_effect_button(), &page->import_button(),
                                               &page->export_button(), &page->paste_box(), page->add_sp_button()};
    for (Gtk::Widget* control : waiting) {
        EXPECT_FALSE(control->get_sensitive());
        EXPECT_EQ(control->get_tooltip_text().raw(), "The table has no effect yet. Add one first.");
    }
    test::screenshot(*window, "patch_sp_effects_empty");
    {  // a click that reaches them all the same changes nothing and asks nothing
        // clicked() emits the signal even on an insensitive button, so the handlers themselves
        // must do nothing; any dialog or file chooser would show up here.
        ModalSteps unexpected({reply("", Gtk::RESPONSE_OK)});
        answer_chooser(dir.path() / "exported.bin");
        page->remove_effect_button().clicked();
        page->export_button().clicked();
        page->add_sp_button()->clicked();
        lxtest::drain_main_loop();
        EXPECT_EQ(unexpected.steps_done(), 0u);
        EXPECT_EQ(table->nb_items(), 0u);
        // The chooser was answered but not used: the export wrote no file.
        EXPECT_FALSE(fs::exists(dir.path() / "exported.bin"));
        EXPECT_FALSE(project->has_modifications());
    }

    // The first effect: the rest follows.
    page->add_effect_button().clicked();
    ASSERT_EQ(table->nb_effects(), 1u);
    EXPECT_EQ(page->chosen_effect(), 0u);
    // Adding the first effect makes every waiting control sensitive again, each with its normal
    // tooltip, checked here through the import button.
    for (Gtk::Widget* control : waiting) EXPECT_TRUE(control->get_sensitive());
    EXPECT_EQ(page->import_button().get_tooltip_text().raw(),
              "Replace the code of the chosen effect by assembly source (*.asm) or raw machine code.");
    // With an effect now present, a new process is appended on effect 0.
    page->add_sp_button()->clicked();
    ASSERT_EQ(table->nb_items(), 1u);
    EXPECT_EQ(table->get_item_effect_id(0), 0);

    // The move page's padding waits for it as well.
    LxPatchMoveEffectsPage* moves = show_moves();
    ASSERT_NE(moves, nullptr);
    // The move table is also empty, so its padding button is insensitive, and a direct click adds
    // nothing.
    EXPECT_FALSE(moves->fix_moves_button()->get_sensitive());
    moves->fix_moves_button()->clicked();
    EXPECT_EQ(moves->effect_table()->nb_items(), 0u);
    moves->add_effect_button().clicked();
    {
        // Once the move table has an effect, padding takes it from 0 entries all the way to 559.
        ModalSteps steps({reply("change the number of moves to 559", Gtk::RESPONSE_OK)});
        moves->fix_moves_button()->clicked();
        EXPECT_EQ(steps.steps_done(), 1u);
    }
    EXPECT_EQ(moves->effect_table()->nb_items(), 559u);
}

TEST_F(PatchEffectsPageTest, ADamagedTableShowsTheLoadFailureInsteadOfAHalfBuiltPage) {
    {  // five entries announced, none there
        nds::Rom rom = nds::Rom::from_file(rom_path);
        // The comment above states the header's claim of five entries with no entry data
        // following, which the DATA_CD loader must reject.
        rom.set_file(PatchModule::SP_EFFECTS, Bytes{'L', 'X', 'C', 'D', 1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0});
        rom.save_to_file(rom_path);
    }
    open_rom();
    auto row = entry({"Patches", "ASM", "Special Process Effects"});
    ASSERT_TRUE(row);
    // Loads the view directly through the controller instead of show_effects, since no page is
    // expected to appear.
    controller->load_view_main_list(*row);
    Gtk::Stack* stack = nullptr;
    builder->get_widget("editor_stack", stack);
    // The editor stack switches to its error child once loading fails; the wait is bounded so a
    // load that never reports fails the test.
    ASSERT_TRUE(iterate_until([&] { return stack->get_visible_child_name() == "es_error"; }, 30));
    // No half-built special-process page is left in the window.
    EXPECT_EQ(test::find_child<LxPatchSPEffectsPage>(*window, LxPatchSPEffectsPage::class_name()), nullptr);
    auto buffer = Glib::RefPtr<Gtk::TextBuffer>::cast_dynamic(builder->get_object("es_error_text_buffer"));
    // The error text names the DATA_CD file type that failed to load.
    EXPECT_NE(buffer->get_text().raw().find("DATA_CD"), std::string::npos) << buffer->get_text().raw();
}

TEST_F(PatchEffectsPageTest, AnExportThatCannotBeWrittenIsReportedAsTheUsersFailure) {
    open_rom();
    LxPatchMoveEffectsPage* page = show_moves();
    ASSERT_NE(page, nullptr);
    // The folder is never created, so the write fails. The test expects this to be reported as a
    // failure of the chosen path.
    answer_chooser(dir.path() / "no such folder" / "code.bin");
    SeenTexts failure;
    ModalSteps steps({titled("Error exporting ASM code.", Gtk::RESPONSE_OK, &failure)});
    page->export_button().clicked();
    ASSERT_EQ(steps.steps_done(), 1u);
    EXPECT_NE(failure.texts.at(0).find("Cannot write the file"), std::string::npos) << failure.texts.at(0);
}

TEST_F(PatchEffectsPageTest, SavingAndReopeningKeepsTheEffectsAndThePool) {
    open_rom();
    LxPatchMoveEffectsPage* page = show_moves();
    ASSERT_NE(page, nullptr);
    page->add_effect_button().clicked();
    // Effect 12 exists only after the add above (12 effects became 13), so the edit is taken.
    edit(page->entry_effect_cell(), entry_path(*page, 5), "12");
    page->pool_add_button()->clicked();
    // The pool is recorded after the added row, to compare with what reopening reads back.
    const std::vector<uint32_t> pool = module()->get_metronome_pool()->get_list(4);
    auto* items = show_effects<LxPatchItemEffectsPage>("Item Effects");
    ASSERT_NE(items, nullptr);
    items->add_effect_button().clicked();
    test::screenshot(*window, "patch_item_effects_page");

    // Saving writes the tables to the ROM and reopening reads them back, so everything below comes
    // from the saved file.
    ASSERT_TRUE(save_and_reopen());
    const auto moves = module()->get_move_effects();
    EXPECT_EQ(moves->nb_effects(), 13u);
    EXPECT_EQ(moves->get_item_effect_id(5), 12);
    // The added move effect keeps the default code an added move effect exports.
    EXPECT_EQ(moves->get_effect_code(12), (Bytes{0x64, 0x09, 0x00, 0xEA}));
    EXPECT_EQ(module()->get_metronome_pool()->get_list(4), pool);
    EXPECT_EQ(module()->get_metronome_pool()->element_size(), 4);
    // The Item Effects addition is saved too: 10 demo effects plus one.
    EXPECT_EQ(module()->get_item_effects()->nb_effects(), 11u);
}

}  // namespace
}  // namespace lanternox
