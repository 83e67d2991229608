/*
 * Drives the script debugger through GTK. The fixture writes a small demo ROM, puts one map's
 * scripts into the file and replaces the real "script" module with FakeScriptModule. It then opens
 * a RomProject and a DebuggerManager over it. The tests cover loading and saving scripts through
 * the control context, scene-editor and map requests, position-mark editing, special words, the
 * window, its list and editor tabs, prompts for unsaved changes, removal and closing. TearDown
 * releases the manager, window and project, then restores the saved project components so later
 * suites see the real modules.
 */
#include "lanternox/core/ssb_debugger/debugger_manager.h"

#include <atkmm/object.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/ssb_debugger/lanternox_main_debugger_control_context.h"
#include "lanternox/core/ssb_debugger/position_mark_editor.h"
#include "lanternox/core/ssb_debugger/ssb_loaded_file_handler.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/ssb/ssb_constant.h"
#include "lanternox_files/ssb/ssb_handler.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "roamscript/source_map_position_mark.h"
#include "ssb_debugger/debugger_main_controller.h"
#include "ssb_debugger/rosc_keywords.h"
#include "ssb_debugger/ssb_file_manager.h"
#include "ssb_debugger/ssb_loaded_file.h"
#include "support/temp_config_dir.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using test::DialogDriver;

// Acting-scene script; its scene is m01a0101.ssa in map D01P11A.
constexpr const char* ACTING_SCRIPT = "SCRIPT/D01P11A/m01a0101.ssb";
// Enter script of the same map; its scene is the map's enter.sse.
constexpr const char* ENTER_SCRIPT = "SCRIPT/D01P11A/enter00.ssb";

// Stands in for the script module: records the open requests it is asked, answers them when told
// to, and builds position-mark editors from `make_editor`.
class FakeScriptModule : public AbstractModule, public PositionMarkEditorProvider {
public:
    // The same name as the real module, so project->get_module("script") finds this one.
    static const char* name() { return "script"; }
    static const char* class_name() { return "ScriptModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 50; }

    using EditorFactory = std::function<std::unique_ptr<PositionMarkEditor>(
        const std::string& map, const std::string& scene, const std::string& type,
        std::vector<roamscript::SourceMapPositionMark>& marks, std::size_t index)>;

    explicit FakeScriptModule(RomProject& rom_project) : AbstractModule(rom_project) {}
    const ModuleClass& module_class() const override { return ModuleClass::of<FakeScriptModule>(); }
    // The tree gets no items; scenes come only from handle_request.
    void load_tree_items(ItemTree&) override {}

    // Records every request. If `answer` is false it answers none; otherwise it makes a root entry
    // once and returns that same entry from then on.
    std::optional<ItemTreeEntryRef> handle_request(const OpenRequest& request) override {
        requests.push_back(request);
        if (!answer) return std::nullopt;
        if (!entry) entry = tree.set_root({.icon = "", .name = "Scene", .module = this});
        return entry;
    }

    // The window passed in is ignored; the test's factory decides what the editor does.
    std::unique_ptr<PositionMarkEditor> get_pos_mark_editor_controller(
        Gtk::Window&, const std::string& map, const std::string& scene_name, const std::string& scene_type,
        std::vector<roamscript::SourceMapPositionMark>& pos_marks, std::size_t index) override {
        return make_editor(map, scene_name, scene_type, pos_marks, index);
    }

    // Cleared and read by the tests to check which requests were made.
    std::vector<OpenRequest> requests;
    bool answer = false;
    // Set by each test that edits marks, to choose how the editor changes them and what it
    // answers.
    EditorFactory make_editor;

private:
    ItemTree tree;
    std::optional<ItemTreeEntryRef> entry;
};

// An editor whose run_dialog does whatever the test passed in, such as moving a mark, and returns
// its response.
class FakeEditor : public PositionMarkEditor {
public:
    explicit FakeEditor(std::function<int()> run) : on_run(std::move(run)) {}
    int run_dialog() override { return on_run(); }

private:
    std::function<int()> on_run;
};

// What a message box the code under test ran showed.
struct Shown {
    bool appeared = false;
    std::string text;
    std::string title;
    // The window the box was made transient for, to check which window it belongs to.
    Gtk::Window* parent = nullptr;
};

class DebuggerTest : public test::GtkTest {
protected:
    // gtkmm is set up once for the whole suite, after the GTK base class.
    static void SetUpTestSuite() {
        GtkTest::SetUpTestSuite();
        test::init_gtkmm();
    }

    void SetUp() override {
        GtkTest::SetUp();
        // The temporary config directory comes first; the ROM is written inside it, and the
        // settings store is made after it.
        temp_config.emplace("config");
        dir = temp_config->path();
        rom_path = dir / "demo.nds";
        lanternox_demo::write_demo_rom(rom_path, {.small = true});
        settings = std::make_unique<LanternoxSettingsStore>();
        // Taken before the modules are loaded, so TearDown can restore exactly the components
        // other suites expect.
        saved_components = project_components();
        Modules::reset();
        load_modules(*settings);
        ProjectComponents components = project_components();
        // The real script module is removed, and the fake is added unless a derived fixture
        // cleared with_script_module before this runs.
        std::erase_if(components.modules, [](const ModuleClass& module) { return module.name == "script"; });
        if (with_script_module) components.modules.push_back(ModuleClass::of<FakeScriptModule>());
        set_project_components(components);

        // The scripts of one map, written into the ROM file, so the project starts unmodified.
        {
            // The project that writes the scripts is dropped at the end of this block, before the
            // test's own project is opened from the saved file.
            auto writing = open(rom_path);
            add_scripts(*writing);
            writing->save_as_is();
        }
        project = open(rom_path);
        // The manager asks for the project through this getter each time, so it sees the fixture's
        // current project.
        manager = std::make_unique<DebuggerManager>([this] { return project; });
        main_window = std::make_unique<Gtk::Window>();
        main_window->set_title("Main window");
    }

    void TearDown() override {
        // Manager and window go before pending events are run, and the project goes after, so
        // windows released late still find it.
        manager.reset();
        main_window.reset();
        // Windows the debugger released on the main loop go now.
        test::process_pending();
        project.reset();
        // Restored only after the project is gone, so no project of this test sees the real
        // modules.
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        GtkTest::TearDown();
    }

    std::shared_ptr<RomProject> open(const fs::path& path) {
        // Every request the project makes to open a tree entry counts as one opened view.
        auto opened = std::make_shared<RomProject>(path, [this](const ItemTreeEntryRef&) { ++views_opened; });
        opened->load();
        // Every project of the ROM knows the fixture's instructions, with the same ids.
        acting_script(*opened->load_rom_data());
        return opened;
    }

    // The static data gets the instructions the fixture's scripts use.
    static const lanternox_files::Pmd2ScriptOpCode& op(lanternox_files::Pmd2Data& data, const std::string& name,
                                                       int16_t params) {
        // Returns the instruction with that name if known. Otherwise it adds one with an id above
        // every existing id, e.g. ids 0 to 9 give 10 and an empty list gives 0. Asking in the same
        // order on each project therefore gives the same ids.
        auto& ops = data.script_data.op_codes;
        for (const auto& known : ops) {
            if (known.name == name) return known;
        }
        uint16_t id = 0;
        for (const auto& known : ops) id = std::max<uint16_t>(id, known.id + 1);
        ops.push_back({.id = id, .name = name, .params = params, .arguments = {}});
        return ops.back();
    }

    static lanternox_files::Ssb acting_script(lanternox_files::Pmd2Data& data) {
        using lanternox_files::SsbOpParam;
        // One constant, one English string, two position marks and one generic routine of three
        // instructions that use them.
        lanternox_files::Ssb ssb;
        ssb.constants = {"ACTOR_PLAYER"};
        ssb.strings = {{"English", {"Where am I?"}}};
        ssb.position_marks = {{"door", 2, 0, 12, 4}, {"bed", 0, 0, 3, 9}};
        ssb.routines.push_back(
            {.type = lanternox_files::SsbRoutineType::GENERIC,
             .linked_to = 0,
             .operations = {
                 {op(data, "Test_Talk", 1), {SsbOpParam::string(0)}},
                 {op(data, "Test_MoveToMark", 2), {SsbOpParam::constant(0), SsbOpParam::position_mark(0)}},
                 {op(data, "Test_End", 0), {}},
             }});
        return ssb;
    }

    // Overwrites the ROM file if it exists and creates it otherwise.
    static void put_file(RomProject& target, const std::string& path, std::vector<uint8_t> bytes) {
        if (target.file_exists(path)) {
            target.save_file_manually(path, std::move(bytes));
        } else {
            target.create_file_manually(path, std::move(bytes));
        }
    }

    static void add_scripts(RomProject& target) {
        auto data = target.load_rom_data();
        const lanternox_files::HandlerOptions options{.static_data = data};
        target.ensure_dir("SCRIPT");
        target.ensure_dir("SCRIPT/D01P11A");
        // The scene files are only created when missing, as one-byte files.
        if (!target.file_exists("SCRIPT/D01P11A/m01a0101.ssa")) put_file(target, "SCRIPT/D01P11A/m01a0101.ssa", {0});
        if (!target.file_exists("SCRIPT/D01P11A/enter.sse")) put_file(target, "SCRIPT/D01P11A/enter.sse", {0});
        // The two scripts are always rewritten, encoded with this project's instruction ids.
        put_file(target, ACTING_SCRIPT, lanternox_files::FileType::SSB.serialize(acting_script(*data), options));
        put_file(target, ENTER_SCRIPT,
                 lanternox_files::FileType::SSB.serialize(*lanternox_files::SsbHandler::create(data), options));
    }

    // Opens a second project on the ROM file, so the result shows what is on disk and not what the
    // test's project holds.
    std::vector<uint8_t> rom_file_script(const std::string& path) { return open(rom_path)->open_file_manually(path); }

    // Opening the debugger creates the context, so get_context is valid only after open.
    LanternoxMainDebuggerControlContext& opened_context() {
        manager->open(*main_window);
        return *manager->get_context();
    }

    // A failing dynamic_cast throws std::bad_cast if the module named "script" is not the fake.
    FakeScriptModule& script_module() { return dynamic_cast<FakeScriptModule&>(*project->get_module("script")); }

    // Runs `action`, answering the message box it shows with OK.
    static Shown shown_by(const std::function<void()>& action) {
        Shown shown;
        DialogDriver driver([&](Gtk::MessageDialog& dialog) {
            // The DialogDriver handler runs only if a message box is run, so `appeared` stays
            // false otherwise.
            shown.appeared = true;
            shown.text = dialog.property_text().get_value();
            shown.title = dialog.get_title();
            shown.parent = dialog.get_transient_for();
        });
        action();
        return shown;
    }

    // True except in DebuggerWithoutScriptModuleTest, which clears it before the base SetUp reads
    // it.
    bool with_script_module = true;
    ProjectComponents saved_components;
    fs::path dir;
    std::optional<lxtest::TempConfigDir> temp_config;
    fs::path rom_path;
    std::unique_ptr<LanternoxSettingsStore> settings;
    std::shared_ptr<RomProject> project;
    std::unique_ptr<DebuggerManager> manager;
    std::unique_ptr<Gtk::Window> main_window;
    // Counted by the callback each project gets in `open`.
    int views_opened = 0;
};

TEST_F(DebuggerTest, GetSsbGivesOneLoadedFilePerPathWithTheLatestFileManager) {
    auto& context = opened_context();
    auto first_fm = std::make_shared<ssb_debugger::SsbFileManager>(context);
    auto second_fm = std::make_shared<ssb_debugger::SsbFileManager>(context);

    // The loaded file holds only a weak reference to its file manager.
    auto first = context.get_ssb(ACTING_SCRIPT, first_fm);
    EXPECT_EQ(first->file_manager.lock(), first_fm);
    // Same path, another file manager: the cached loaded file is returned, now pointing to the
    // newer file manager.
    auto second = context.get_ssb(ACTING_SCRIPT, second_fm);

    EXPECT_EQ(first, second);
    EXPECT_EQ(second->file_manager.lock(), second_fm);
    EXPECT_EQ(second->filename, ACTING_SCRIPT);
    EXPECT_EQ(*second->ssb_model, acting_script(*project->load_rom_data()));
    // The hash is taken over the script's bytes in the ROM, so two different scripts give
    // different hashes.
    EXPECT_EQ(second->rosc.ssb_hash, ssb_debugger::SsbFileManager::hash(project->open_file_manually(ACTING_SCRIPT)));
    EXPECT_NE(second->rosc.ssb_hash, ssb_debugger::SsbFileManager::hash(project->open_file_manually(ENTER_SCRIPT)));
    EXPECT_FALSE(project->has_modifications()) << "loading marks nothing";
}

TEST_F(DebuggerTest, SaveSsbWritesTheRomFileAndLeavesTheModifiedMarksAsTheyWere) {
    auto& context = opened_context();
    auto fm = std::make_shared<ssb_debugger::SsbFileManager>(context);
    auto loaded = context.get_ssb(ACTING_SCRIPT, fm);

    // First with an unmodified project, then with one already marked as modified.
    for (bool marked_before : {false, true}) {
        SCOPED_TRACE(marked_before ? "with other changes" : "without other changes");
        if (marked_before) project->force_mark_as_modified();
        auto changed = std::make_shared<lanternox_files::Ssb>(*loaded->ssb_model);
        // A different value in each round, so each save writes new bytes.
        changed->position_marks[1].x_relative = marked_before ? 20 : 21;

        context.save_ssb(ACTING_SCRIPT, changed, fm);

        // The cache holds the very model object passed to save_ssb.
        EXPECT_EQ(loaded->ssb_model, changed) << "the cached loaded file holds the saved model";
        // Saving writes the ROM file without changing whether the project counts as modified.
        EXPECT_EQ(project->has_modifications(), marked_before);
        auto on_disk = lanternox_files::FileType::SSB.deserialize(rom_file_script(ACTING_SCRIPT),
                                                                  {.static_data = project->load_rom_data()});
        EXPECT_EQ(*on_disk, *changed);
    }
    // No backup file is left in the project folder after the saves.
    EXPECT_FALSE(fs::exists(project->get_project_file_manager().dir() / ".~backup.bin"));
}

TEST_F(DebuggerTest, SavingAModelOtherThanTheCachedOneIsRefused) {
    auto& context = opened_context();
    // Another handler opened the path first: the cache does not hold a loaded script.
    project->open_file_in_rom(ACTING_SCRIPT, lanternox_files::FileType::SSB, {.static_data = project->load_rom_data()});
    auto fm = std::make_shared<ssb_debugger::SsbFileManager>(context);
    auto before = fs::last_write_time(rom_path);
    // save_ssb throws, and the ROM file's write time stays the same.
    EXPECT_ANY_THROW(context.save_ssb(ACTING_SCRIPT, std::make_shared<lanternox_files::Ssb>(), fm));
    EXPECT_EQ(fs::last_write_time(rom_path), before) << "nothing was written";
}

TEST_F(DebuggerTest, TheLoadedFileHandlerReadsWhatItWrites) {
    auto data = project->load_rom_data();
    // A new script with the default model and no file manager yet.
    auto created = SsbLoadedFileHandler::create("SCRIPT/D01P11A/new.ssb", data, project->get_project_file_manager());
    EXPECT_EQ(created->filename, "SCRIPT/D01P11A/new.ssb");
    EXPECT_EQ(*created->ssb_model, *lanternox_files::SsbHandler::create(data));
    EXPECT_TRUE(created->file_manager.expired());

    auto bytes = SsbLoadedFileHandler::instance().serialize(*created, {.static_data = data});
    // The hash is the hash of the bytes this handler writes.
    EXPECT_EQ(created->rosc.ssb_hash, ssb_debugger::SsbFileManager::hash(bytes));
    auto read = SsbLoadedFileHandler::instance().deserialize(
        bytes, {.static_data = data, .filename = "x.ssb", .project_fm = project->get_project_file_manager()});
    EXPECT_EQ(*read->ssb_model, *created->ssb_model);
    // Reading needs a filename and project file manager; without them it throws
    // std::invalid_argument.
    EXPECT_THROW(SsbLoadedFileHandler::instance().deserialize(bytes, {.static_data = data}), std::invalid_argument);
}

TEST_F(DebuggerTest, OpenSceneEditorAsksForTheSceneOfTheScript) {
    struct Case {
        const char* type;
        const char* path;
        bool module_answers;
        // The identifier expected with the request; it is not used when no request is made.
        std::optional<std::string> request_type;  // nothing: no request is made
        ItemData identifier;
        bool not_found;
    };
    // ssa and sss take the scene from the script name with the type as extension, and sse asks
    // only for the map. An unanswered request, an unknown type and a path without a map folder all
    // end in the "not found" box.
    const Case cases[] = {
        {"ssa", ACTING_SCRIPT, true, "ssa", ItemData::pair("D01P11A", "m01a0101.ssa"), false},
        {"sss", "SCRIPT/D01P11A/m01a01.ssb", true, "sss", ItemData::pair("D01P11A", "m01a01.sss"), false},
        {"sse", ENTER_SCRIPT, true, "sse", ItemData("D01P11A"), false},
        {"ssa", ACTING_SCRIPT, false, "ssa", ItemData::pair("D01P11A", "m01a0101.ssa"), true},
        {"xyz", ACTING_SCRIPT, true, std::nullopt, {}, true},
        {"ssa", "m01a0101.ssb", true, std::nullopt, {}, true},
    };
    auto& context = opened_context();
    auto& module = script_module();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.path);
        module.requests.clear();
        module.answer = c.module_answers;
        // The main window is hidden so the test can see whether finding the scene shows it again.
        main_window->hide();
        int opened_before = views_opened;
        Shown shown = shown_by([&] { context.open_scene_editor(c.type, c.path); });

        if (c.request_type) {
            ASSERT_EQ(module.requests.size(), 1u);
            EXPECT_EQ(module.requests[0].type, *c.request_type);
            EXPECT_EQ(module.requests[0].identifier, c.identifier);
        } else {
            EXPECT_TRUE(module.requests.empty());
        }
        // A found scene opens exactly one view; nothing is opened when it is not found.
        EXPECT_EQ(views_opened - opened_before, c.not_found ? 0 : 1);
        EXPECT_EQ(main_window->get_visible(), !c.not_found) << "the editor's window comes up with the scene";
        EXPECT_EQ(shown.appeared, c.not_found);
        if (c.not_found) {
            EXPECT_EQ(shown.text, "A scene for this script was not found.");
            EXPECT_EQ(shown.title, "No Scenes Found");
            // The box belongs to the debugger window, not the main window.
            EXPECT_EQ(shown.parent, manager->get_window());
        }
    }
}

TEST_F(DebuggerTest, OpenSceneEditorForMapAsksForTheMapsScenes) {
    auto& context = opened_context();
    auto& module = script_module();
    for (bool answers : {true, false}) {
        module.requests.clear();
        module.answer = answers;
        Shown shown = shown_by([&] { context.open_scene_editor_for_map("D01P11A"); });
        ASSERT_EQ(module.requests.size(), 1u);
        // For a map the request type is "scene" with the map name as identifier; an unanswered
        // request shows the same box as for a script.
        EXPECT_EQ(module.requests[0].type, "scene");
        EXPECT_EQ(module.requests[0].identifier, ItemData("D01P11A"));
        EXPECT_EQ(shown.appeared, !answers);
        if (!answers) {
            EXPECT_EQ(shown.text, "A scene for this script was not found.");
        }
    }
}

TEST_F(DebuggerTest, EditPositionMarkRunsTheScriptModulesEditor) {
    auto& context = opened_context();
    auto& module = script_module();
    // Two marks; the editor works on the second, index 1.
    std::vector<roamscript::SourceMapPositionMark> marks(2);
    marks[1].name = "door";

    struct EditorCall {
        std::string map, scene, type;
        std::size_t index = 0;
    } seen;
    // OK, Cancel and closing the dialog in turn; only OK counts as confirmed.
    for (int response : {Gtk::RESPONSE_OK, Gtk::RESPONSE_CANCEL, Gtk::RESPONSE_DELETE_EVENT}) {
        module.make_editor = [&](const std::string& map, const std::string& scene, const std::string& type,
                                 std::vector<roamscript::SourceMapPositionMark>& given, std::size_t index) {
            seen = {map, scene, type, index};
            // The marks are captured by reference, so the editor changes the caller's vector
            // itself.
            return std::make_unique<FakeEditor>([&given, index, response] {
                given[index].x_relative = 7;  // moved while the dialog runs
                return response;
            });
        };
        // Reset each round, so the value 7 must come from this round's editor.
        marks[1].x_relative = 0;
        bool confirmed = context.edit_position_mark("D01P11A", "SCRIPT/D01P11A/m01a0101.ssa", "ssa", marks, 1);
        EXPECT_EQ(confirmed, response == Gtk::RESPONSE_OK);
        EXPECT_EQ(marks[1].x_relative, 7) << "marks change in place whatever the answer";
        EXPECT_EQ(seen.map, "D01P11A");
        EXPECT_EQ(seen.scene, "m01a0101.ssa") << "the part after the last /";
        EXPECT_EQ(seen.type, "ssa");
        EXPECT_EQ(seen.index, 1u);
    }

    // A factory that throws UserValueError, as when a map cannot be found.
    module.make_editor = [](auto&&...) -> std::unique_ptr<PositionMarkEditor> {
        throw lanternox_files::UserValueError("Map not found.");
    };
    bool confirmed = true;
    Shown shown = shown_by([&] { confirmed = context.edit_position_mark("NOPE", "x.ssa", "ssa", marks, 0); });
    // The error makes edit_position_mark return false and show the error text in a box over the
    // debugger window.
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(shown.text, "Map not found.");
    EXPECT_EQ(shown.parent, manager->get_window());
}

class DebuggerWithoutScriptModuleTest : public DebuggerTest {
protected:
    void SetUp() override {
        // Cleared before the base SetUp, so the fake module is never added.
        with_script_module = false;
        DebuggerTest::SetUp();
    }
};

TEST_F(DebuggerWithoutScriptModuleTest, EditPositionMarkTellsTheModuleIsMissing) {
    auto& context = opened_context();
    std::vector<roamscript::SourceMapPositionMark> marks(1);
    bool confirmed = true;
    Shown shown = shown_by([&] { confirmed = context.edit_position_mark("D01P11A", "m01a0101.ssa", "ssa", marks, 0); });
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(shown.text, "Lanternox is missing the 'script' module to handle this request.");
    EXPECT_EQ(shown.parent, manager->get_window());
}

TEST_F(DebuggerTest, SpecialWordsHoldTheScriptWordsSplitAtUnderscores) {
    auto& context = opened_context();
    auto data = project->load_rom_data();
    // Registered after the context exists but before the first get_special_words, so the words are
    // computed on that first call.
    op(*data, "Camera_Move_Slow", 0);
    const auto& words = context.get_special_words();

    // The op name parts are split at underscores, "MoveToMark" and "Talk" come from the fixture's
    // instructions, and "for", "actor" and "elseif" are language words.
    std::vector<std::string> expected = {"Camera", "Move", "Slow", "MoveToMark", "Talk", "for", "actor", "elseif"};
    auto constants = lanternox_files::SsbConstant::collect_all(data->script_data);
    ASSERT_FALSE(constants.empty());
    for (const auto& constant : constants) {
        // Every constant name starts with '$'; its first and last underscore-separated parts must
        // be among the words.
        ASSERT_EQ(constant.name.front(), '$');
        std::string name = constant.name.substr(1);
        expected.push_back(name.substr(0, name.find('_')));
        expected.push_back(name.substr(name.rfind('_') + 1));
    }
    auto monsters = project->get_string_provider()->get_all(StringType::POKEMON_NAMES);
    // The last non-empty monster name, whose first part before any underscore must be a word.
    auto named = std::find_if(monsters.rbegin(), monsters.rend(), [](const std::string& n) { return !n.empty(); });
    ASSERT_NE(named, monsters.rend());
    expected.push_back(named->substr(0, named->find('_')));
    for (const auto& word : expected) EXPECT_TRUE(words.contains(word)) << word;
    // No word keeps an underscore or a '$'.
    for (const auto& word : words) {
        EXPECT_EQ(word.find('_'), std::string::npos) << word;
        EXPECT_EQ(word.find('$'), std::string::npos) << word;
    }
    EXPECT_FALSE(words.contains("Camera_Move_Slow"));
    EXPECT_EQ(&context.get_special_words(), &words) << "computed once per context";
}

TEST_F(DebuggerTest, TheWindowListsTheScriptsAndShowsAnOpenedOne) {
    manager->open(*main_window);
    ASSERT_TRUE(manager->is_opened());
    Gtk::Window* window = manager->get_window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->get_title(), "Lanternox Script Engine Debugger");
    EXPECT_EQ(window->get_role(), "Lanternox Script Engine Debugger");
    EXPECT_TRUE(window->get_visible());
    EXPECT_EQ(manager->get_main_window(), main_window.get());

    auto& controller = *manager->get_controller();
    // Only this map's scripts, so other demo ROM scripts do not disturb the order checks.
    auto listed_paths = [&] {
        std::vector<std::string> paths;
        for (const auto& [label, path] : controller.listed_scripts()) {
            if (path.starts_with("SCRIPT/D01P11A/")) paths.push_back(path);
        }
        return paths;
    };
    // The enter scene's scripts before the acting scenes'.
    auto paths = listed_paths();
    auto enter = std::find(paths.begin(), paths.end(), ENTER_SCRIPT);
    auto acting = std::find(paths.begin(), paths.end(), ACTING_SCRIPT);
    ASSERT_NE(acting, paths.end());
    // The enter script is listed before the acting script.
    EXPECT_LT(enter, acting);

    // A fixed size, so the screenshots compare like with like.
    window->resize(1000, 620);
    const test::Screenshot before = test::screenshot(*window, "debugger_window_empty");

    Gtk::Window other;
    // Opening a script while the debugger is open does not change its main window.
    manager->open_ssb(ACTING_SCRIPT, other);
    EXPECT_EQ(manager->get_main_window(), main_window.get()) << "an open debugger keeps its first main window";
    auto& notebook = controller.editor_notebook;
    ASSERT_TRUE(notebook.open_editors().contains(ACTING_SCRIPT));
    ASSERT_NE(notebook.currently_open, nullptr);
    EXPECT_EQ(notebook.currently_open->filename, ACTING_SCRIPT);
    auto buffer = notebook.currently_open->roamscript_view()->get_buffer();
    std::string source = buffer->get_text(buffer->begin(), buffer->end()).raw();
    EXPECT_NE(source.find("def 0 {"), std::string::npos) << source;
    EXPECT_NE(source.find("Test_Talk(\"Where am I?\");"), std::string::npos) << source;
    EXPECT_NE(source.find("Test_MoveToMark(ACTOR_PLAYER, Position<\"door\", 12.5, 4>);"), std::string::npos) << source;
    EXPECT_EQ(notebook.currently_open->position_marks().size(), 2u);
    // The tab's close button shows only an icon; its name says what it does.
    EXPECT_EQ(notebook.currently_open->close_button().get_accessible()->get_name(), "Close the script");

    // The display follows: the script shows in place of the empty window, then its marks in place of its text.
    const test::Screenshot opened = test::screenshot(*window, "debugger_window");
    EXPECT_FALSE(opened.same_pixels(before));
    notebook.currently_open->show_view("marks");
    // Switching the tab to its marks view changes what is drawn.
    EXPECT_FALSE(test::screenshot(*window, "debugger_window_marks").same_pixels(opened));

    controller.on_script_added("SCRIPT/D01P11A/talk.ssb", "D01P11A", "ssa", "talk.ssa");
    EXPECT_EQ(listed_paths().size(), paths.size() + 1);
    // A newly added script goes to the end of the list.
    EXPECT_EQ(listed_paths().back(), "SCRIPT/D01P11A/talk.ssb");
}

TEST_F(DebuggerTest, EditingAMarkMakesTheTabUnsavedUntilSaved) {
    manager->open_ssb(ACTING_SCRIPT, *main_window);
    auto& notebook = manager->get_controller()->editor_notebook;
    auto* editor = notebook.currently_open;
    ASSERT_NE(editor, nullptr);
    // The editor moves mark 0 to 30 and confirms with OK.
    script_module().make_editor = [](const std::string&, const std::string& scene, const std::string&,
                                     std::vector<roamscript::SourceMapPositionMark>& marks, std::size_t index) {
        EXPECT_EQ(scene, "m01a0101.ssa");
        return std::make_unique<FakeEditor>([&marks, index] {
            marks[index].x_relative = 30;
            marks[index].x_offset = 0;
            return Gtk::RESPONSE_OK;
        });
    };
    ASSERT_TRUE(editor->edit_position_mark(0));
    EXPECT_TRUE(editor->is_modified());
    EXPECT_TRUE(editor->save_button().get_sensitive());
    auto buffer = editor->roamscript_view()->get_buffer();
    // The source view now shows the moved mark.
    EXPECT_NE(buffer->get_text().raw().find("Position<\"door\", 30, 4>"), std::string::npos);
    // The edit changed only the editor: the ROM file on disk matches the project's copy.
    EXPECT_EQ(rom_file_script(ACTING_SCRIPT), project->open_file_manually(ACTING_SCRIPT)) << "not saved yet";

    // Closing asks; Cancel keeps everything open.
    for (int response : {Gtk::RESPONSE_CANCEL, Gtk::RESPONSE_DELETE_EVENT}) {
        // Each answer that is not a save keeps check_save false and leaves the tab open.
        DialogDriver cancel([](Gtk::MessageDialog&) {}, response);
        EXPECT_FALSE(manager->check_save());
        EXPECT_TRUE(cancel.saw_dialog());
        EXPECT_TRUE(notebook.open_editors().contains(ACTING_SCRIPT));
    }

    // Saving writes the ROM file and leaves the project unmodified.
    editor->save_button().clicked();
    EXPECT_FALSE(editor->is_modified());
    auto on_disk = lanternox_files::FileType::SSB.deserialize(rom_file_script(ACTING_SCRIPT),
                                                              {.static_data = project->load_rom_data()});
    EXPECT_EQ(on_disk->position_marks[0].x_relative, 30);
    EXPECT_FALSE(project->has_modifications());

    // Saved: closing asks nothing.
    EXPECT_TRUE(manager->check_save());
    EXPECT_TRUE(notebook.open_editors().empty());
    EXPECT_EQ(notebook.currently_open, nullptr);
}

TEST_F(DebuggerTest, ARemovedScriptLeavesTheListAndItsTabWithoutAsking) {
    manager->open_ssb(ACTING_SCRIPT, *main_window);
    auto& controller = *manager->get_controller();
    auto* editor = controller.editor_notebook.currently_open;
    ASSERT_NE(editor, nullptr);
    script_module().make_editor = [](auto&&, auto&&, auto&&, std::vector<roamscript::SourceMapPositionMark>& marks,
                                     std::size_t index) {
        return std::make_unique<FakeEditor>([&marks, index] {
            ++marks[index].y_relative;
            return Gtk::RESPONSE_OK;
        });
    };
    // Mark 1 is edited so the tab has unsaved changes.
    ASSERT_TRUE(editor->edit_position_mark(1));
    ASSERT_TRUE(editor->is_modified());

    // Records any box that is run, so the test can show none was.
    DialogDriver driver([](Gtk::MessageDialog&) {});
    manager->on_script_removed(ACTING_SCRIPT);
    // A box run from here would have been answered already; one only shown would be on screen now.
    test::process_pending();
    EXPECT_FALSE(driver.saw_dialog());
    EXPECT_TRUE(test::visible_message_dialogs().empty());
    EXPECT_TRUE(controller.editor_notebook.open_editors().empty());
    for (const auto& [label, path] : controller.listed_scripts()) EXPECT_NE(path, ACTING_SCRIPT);
}

TEST_F(DebuggerTest, AfterTheUserClosesTheWindowTheDebuggerIsClosed) {
    manager->open(*main_window);
    manager->open_ssb(ENTER_SCRIPT, *main_window);
    Gtk::Window* window = manager->get_window();
    ASSERT_NE(window, nullptr);

    // Closes the window the way the user would, through GTK's close request.
    gtk_window_close(window->gobj());
    // The manager drops its context only after the main loop ran.
    ASSERT_TRUE(test::iterate_until([&] { return manager->get_context() == nullptr; }));

    EXPECT_FALSE(manager->is_opened());
    EXPECT_EQ(manager->get_controller(), nullptr);
    EXPECT_EQ(manager->get_window(), nullptr);
    // close and check_save on a closed debugger succeed without asking.
    EXPECT_TRUE(manager->close());
    EXPECT_TRUE(manager->check_save());
    manager->on_script_added("SCRIPT/D01P11A/talk.ssb", "D01P11A", "ssa", "talk.ssa");
    EXPECT_FALSE(manager->is_opened()) << "a new script does not reopen the debugger";

    // The next opening builds everything anew.
    manager->open(*main_window);
    EXPECT_TRUE(manager->is_opened());
    // Reopening builds a new controller with no tabs open.
    EXPECT_TRUE(manager->get_controller()->editor_notebook.open_editors().empty());
}

TEST_F(DebuggerTest, ClosingTheEditorAsksTheDebugger) {
    manager->open(*main_window);
    // close returns true, and the context is gone afterwards.
    EXPECT_TRUE(manager->close());
    EXPECT_EQ(manager->get_context(), nullptr) << "the debugger quit with the editor";
}

}  // namespace
}  // namespace lanternox
