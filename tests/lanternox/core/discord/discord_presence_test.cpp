/*
 * Tests that drive a DiscordPresence through an EventManager and check each activity that a
 * FakeDiscordPeer receives over a socket under a temporary XDG_RUNTIME_DIR. The fixture controls
 * time in two ways: the presence's clock reads the member `now`, and every one-shot timer goes
 * through FakeTimers, which fire only when a test calls fire(). This lets the focus-lost check and
 * the idle timeout happen in an exact order. The counter `shown` tracks how many received
 * activities a test has consumed. next_activity hands them out in order, and expect_nothing_sent
 * proves that no extra one arrived.
 */
#include "lanternox/core/discord/discord_presence.h"

#include <glibmm/init.h>
#include <gtest/gtest.h>
#include <sigc++/signal.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "demo_rom.h"
#include "lanternox/support/discord_test_support.h"
#include "lanternox/core/modules/abstract_controller.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/discord/discord_ipc_client.h"
#include "lanternox/core/discord/presence_fields.h"
#include "lanternox/core/discord/presence_texts.h"
#include "lanternox/core/events/event_manager.h"
#include "lanternox/core/events/event_names.h"
#include "lanternox/core/types/item_data.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/settings/version.h"
#include "lanternox/app/builtin_modules.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/md/md_handler.h"
#include "support/fake_discord_peer.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace lanternox {
namespace {

using lxtest::FakeDiscordPeer;
using lxtest::ScopedEnv;
using lxtest::TempDir;
using nlohmann::json;
using namespace std::chrono_literals;

// One-shot timers that fire when the test says so.
class FakeTimers {
public:
    // The returned closure captures this, so FakeTimers must outlive every manager and presence
    // given it. Each call connects the callback to a fresh signal. The returned connection lets
    // the caller cancel by disconnecting, which fire and live then see.
    EventManager::OneShotTimer timer() {
        return [this](unsigned int milliseconds, std::function<void()> callback) {
            // Held by shared_ptr so the copy moved into `due` keeps the signal alive after
            // erase_if drops it from scheduled.
            auto signal = std::make_shared<sigc::signal<void()>>();
            auto connection = signal->connect(std::move(callback));
            scheduled.push_back({milliseconds, signal, connection});
            return connection;
        };
    }
    // Fires every live timer of that duration; answers how many fired.
    int fire(unsigned int milliseconds) {
        // Matching timers leave scheduled before any is emitted. A callback that schedules a new
        // timer of the same duration therefore neither disturbs the loop nor fires in this round.
        std::vector<Timer> due;
        std::erase_if(scheduled, [&](const Timer& timer) {
            if (timer.milliseconds != milliseconds) return false;
            due.push_back(timer);
            return true;
        });
        int fired = 0;
        for (auto& timer : due) {
            // Cancelled timers are dropped without counting. With two idle timers scheduled and
            // one disconnected, fire returns 1.
            if (!timer.connection.connected()) continue;
            ++fired;
            timer.signal->emit();
        }
        return fired;
    }
    // Fired timers were erased and cancelled ones are skipped, so this counts only timers still
    // pending.
    int live(unsigned int milliseconds) const {
        return static_cast<int>(std::count_if(scheduled.begin(), scheduled.end(), [&](const Timer& timer) {
            return timer.milliseconds == milliseconds && timer.connection.connected();
        }));
    }

private:
    struct Timer {
        unsigned int milliseconds;
        std::shared_ptr<sigc::signal<void()>> signal;
        sigc::connection connection;
    };
    std::vector<Timer> scheduled;
};

// IDLE_TIMEOUT is in seconds while timers take milliseconds; converting lets fire and live match
// the duration the presence schedules.
constexpr unsigned int IDLE_MS = DiscordPresence::IDLE_TIMEOUT * 1000;

class DiscordPresenceTest : public ::testing::Test {
protected:
    // Runs once for the suite. The static TempDir lasts the whole process, so any configuration
    // read during the suite comes from a directory that outlives every test.
    static void SetUpTestSuite() {
        Glib::init();
        static TempDir config;
        setenv("LANTERNOX_CONFIG_DIR", config.path().c_str(), 1);
    }

    // A presence talking to the peer, connected already: activities given before the connection is
    // up would be merged into the last one.
    std::shared_ptr<DiscordPresence> make_presence() {
        // The peer is already listening, so fast retries let the connection come up quickly.
        auto client = std::make_unique<DiscordIpcClient>("1234", test::fast_retries());
        // EXPECT rather than ASSERT: on a timeout the test goes on, and the following
        // next_activity calls report the missing activities.
        EXPECT_TRUE(FakeDiscordPeer::wait_until([&] { return client->is_connected(); }));
        // Taken before the move. It stays valid because the presence keeps the client it is given.
        ipc = client.get();
        auto presence = std::make_shared<DiscordPresence>(DiscordPresence::Options{
            .client = std::move(client),
            .timer = timers.timer(),
            .clock = [this] { return now; },
        });
        // Registration is what routes focus changes and triggered events to the presence.
        manager.register_listener(presence);
        return presence;
    }

    // The activity that the next event shows.
    json next_activity() {
        // `shown` grows even on failure, so later calls keep asking for the right index.
        const size_t count = shown++;
        // After two consumed activities this waits for a third and returns activities()[2].
        if (!peer.wait_for_activities(count + 1)) {
            ADD_FAILURE() << "no activity number " << count + 1;
            return {};
        }
        return peer.activities()[count];
    }
    // No further activity arrived: once the client has nothing left to send, whatever it was
    // given has reached the peer.
    void expect_nothing_sent() {
        ASSERT_NE(ipc, nullptr);
        // flush returns once the client's queue is empty, within 5 s. Anything sent has then
        // reached the peer, so comparing the size with `shown` finds unconsumed activities.
        ASSERT_TRUE(ipc->flush(5s));
        EXPECT_EQ(peer.activities().size(), shown);
    }

    TempDir dir;
    // Declared after dir and before peer, so the variable is set before the peer creates its
    // socket in that directory and before any client looks for it.
    ScopedEnv runtime_dir{"XDG_RUNTIME_DIR", dir.path().c_str()};
    test::CapturedLog log{test::discord_loggers()};
    // Members are destroyed in reverse order, so the peer goes away before the runtime directory
    // variable is restored.
    FakeDiscordPeer peer{dir.path()};
    FakeTimers timers;
    // The manager's own focus-lost checks go through the same FakeTimers, so tests fire them
    // explicitly.
    EventManager manager{timers.timer()};
    // The clock value when make_presence runs; the first activity's start timestamp comes from it.
    int64_t now = 1000;
    // Number of peer activities the test has consumed through next_activity.
    size_t shown = 0;
    // The presence's client; the presence owns it.
    DiscordIpcClient* ipc = nullptr;
};

TEST_F(DiscordPresenceTest, FocusAndIdleTimeline) {
    auto presence = make_presence();
    const std::string rom_text = "Version " + version();
    const json button = json::parse(R"([{"label":"Get Lanternox","url":"https://lanternox.example.org"}])");
    // Connected, but no event yet, so the presence has sent nothing.
    expect_nothing_sent();  // nothing before the first event

    now = 1010;
    manager.main_window_has_focus();
    // Start is 1000, the clock when the presence was made, not 1010. Without a project there is no
    // large_text.
    EXPECT_EQ(next_activity(), json({{"timestamps", {{"start", 1000}}},
                                     {"assets", {{"large_image", "lanternox"}}},
                                     {"buttons", button}}));

    // The project is only constructed, never loaded; its path need not exist for the version text
    // to appear.
    auto project = std::make_shared<RomProject>(dir.path() / "game.nds", nullptr);
    manager.trigger(EVT_PROJECT_OPEN, {.project = project});
    EXPECT_EQ(next_activity()["assets"], json({{"large_image", "lanternox"}, {"large_text", rom_text}}));

    // Both windows lose the focus: "focus_lost" a second later, "Idle" 300 seconds after that.
    now = 1100;
    manager.main_window_lost_focus();
    // Losing focus alone starts no idle timer. The manager first schedules a FOCUS_LOST_CHECK_MS
    // check, and the idle timer is armed only once that check runs with neither window focused.
    EXPECT_EQ(timers.live(IDLE_MS), 0);
    ASSERT_EQ(timers.fire(EventManager::FOCUS_LOST_CHECK_MS), 1);
    EXPECT_EQ(timers.live(IDLE_MS), 1);
    // Called directly to repeat the loss while the idle timer is pending.
    presence->on_focus_lost();  // a second loss does not start a second timer
    EXPECT_EQ(timers.live(IDLE_MS), 1);
    // The pending idle timer produces no activity until it fires.
    expect_nothing_sent();
    ASSERT_EQ(timers.fire(IDLE_MS), 1);
    EXPECT_EQ(presence->current(), DiscordPresence::Current::IDLE);
    // The idle activity carries no timestamps but keeps the ROM text and the button.
    EXPECT_EQ(next_activity(), json({{"details", "Idle"},
                                     {"assets", {{"large_image", "lanternox"}, {"large_text", rom_text}}},
                                     {"buttons", button}}));

    // Back from idle through the debugger window: the elapsed time starts again.
    now = 1500;
    // Leaving idle sets start to the current clock, 1500, and the debugger view adds the "bug"
    // small image.
    manager.debugger_window_has_focus();
    auto activity = next_activity();
    EXPECT_EQ(activity["details"], "In the debugger");
    EXPECT_FALSE(activity.contains("state"));
    EXPECT_EQ(activity["timestamps"]["start"], 1500);
    EXPECT_EQ(activity["assets"]["small_image"], "bug");
    EXPECT_EQ(activity["assets"]["large_text"], rom_text);

    const std::string project_dir = project->get_project_file_manager().dir().string();
    // The state shows the script path with the project directory prefix removed.
    manager.trigger(EVT_DEBUGGER_SCRIPT_OPEN, {.args = {project_dir + "/SCRIPT/D01P11A/enter.ssb"}});
    activity = next_activity();
    EXPECT_EQ(activity["details"], "Editing script");
    EXPECT_EQ(activity["state"], "/SCRIPT/D01P11A/enter.ssb");

    // Back before the idle timer fired: the timer is cancelled and the elapsed time kept.
    now = 1600;
    manager.debugger_window_lost_focus();
    ASSERT_EQ(timers.fire(EventManager::FOCUS_LOST_CHECK_MS), 1);
    // The debugger window's loss also arms the idle timer through the same check.
    EXPECT_EQ(timers.live(IDLE_MS), 1);
    now = 1700;
    manager.main_window_has_focus();
    // Regaining focus before the timeout disconnects the idle timer.
    EXPECT_EQ(timers.live(IDLE_MS), 0);
    activity = next_activity();
    // Start stays 1500 because idle was never reached, and returning to the main window drops the
    // small image.
    EXPECT_EQ(activity["timestamps"]["start"], 1500);
    EXPECT_FALSE(activity["assets"].contains("small_image"));
    // The cancelled timer is skipped, so nothing fires and the presence stays on MAIN.
    EXPECT_EQ(timers.fire(IDLE_MS), 0);
    EXPECT_EQ(presence->current(), DiscordPresence::Current::MAIN);
    expect_nothing_sent();

    // Back from idle through the main window restarts it as well.
    manager.main_window_lost_focus();
    // Counts are ignored here; the steps above already established them.
    timers.fire(EventManager::FOCUS_LOST_CHECK_MS);
    timers.fire(IDLE_MS);
    EXPECT_EQ(next_activity()["details"], "Idle");
    now = 2000;
    manager.main_window_has_focus();
    // Any return from idle restarts the elapsed time, here at 2000.
    EXPECT_EQ(next_activity()["timestamps"]["start"], 2000);
    // The whole timeline logged nothing above debug level.
    EXPECT_TRUE(log.above_debug().empty());
}

TEST_F(DiscordPresenceTest, ScriptOpenedWithoutAProjectFailsInTheListenerAndSendsNothing) {
    auto presence = make_presence();
    // With no project open the listener fails. The manager logs the error and the event produces
    // no activity.
    manager.trigger(EVT_DEBUGGER_SCRIPT_OPEN, {.args = {"/somewhere/SCRIPT/S01P01A/enter.ssb"}});
    EXPECT_EQ(log.count_containing("Error while handling event debugger_script_open"), 1u);
    manager.debugger_window_has_focus();
    // The first activity the peer received is the debugger one, so the failed event sent nothing.
    EXPECT_EQ(next_activity()["details"], "In the debugger");
}

// --- The texts of the views ------------------------------------------------------------------

// A view as an editor's page would offer it: named fields, built through a view class.
class FakeView : public AbstractController, public PresenceFields {
public:
    // Answers presence_text from a fixed map; get_view returns nullptr because the presence never
    // shows a widget.
    FakeView(AbstractModule& module_, const ItemData& item_data_, std::map<std::string, std::string> texts_)
        : AbstractController(module_, item_data_), texts(std::move(texts_)) {}
    Gtk::Widget* get_view() override { return nullptr; }
    // An absent field gives nullopt, so the presence has to fall back to another text.
    std::optional<std::string> presence_text(std::string_view field) const override {
        auto found = texts.find(std::string(field));
        return found == texts.end() ? std::nullopt : std::optional(found->second);
    }

private:
    std::map<std::string, std::string> texts;
};

// Item records of editors that are not built yet, with the fields the presence reads.
class FieldRecord : public ItemRecord, public PresenceFields {
public:
    FieldRecord(std::map<std::string, std::string> texts_, std::map<std::string, int64_t> numbers_)
        : texts(std::move(texts_)), numbers(std::move(numbers_)) {}
    // Identity comparison: a record equals only itself.
    bool equals(const ItemRecord& other) const override { return this == &other; }
    std::optional<std::string> presence_text(std::string_view field) const override {
        auto found = texts.find(std::string(field));
        return found == texts.end() ? std::nullopt : std::optional(found->second);
    }
    // Numeric fields such as "dungeon.dungeon_id" and "floor_id" are answered from a separate map.
    std::optional<int64_t> presence_number(std::string_view field) const override {
        auto found = numbers.find(std::string(field));
        return found == numbers.end() ? std::nullopt : std::optional(found->second);
    }

private:
    std::map<std::string, std::string> texts;
    std::map<std::string, int64_t> numbers;
};

// Modules with a list field, as the background and graphics editors will have.
template <typename Self>
class ListModule : public AbstractModule, public PresenceFields {
public:
    // name() and module_class() read statics from the derived class, so each subclass registers
    // under its own class_name.
    static const char* name() { return Self::class_name(); }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 0; }
    explicit ListModule(RomProject& project_) : AbstractModule(project_) {}
    const ModuleClass& module_class() const override { return ModuleClass::of<Self>(); }
    void load_tree_items(ItemTree&) override {}
    // Entries exist only for indexes 0 to 2 of the module's own list field. Index 2 gives
    // "list_of_bgps[2]", while index 7 or another field gives nullopt.
    std::optional<std::string> presence_list_entry(std::string_view field, int64_t index) const override {
        if (field != Self::list_field() || index < 0 || index >= 3) return std::nullopt;
        return std::string(Self::list_field()) + "[" + std::to_string(index) + "]";
    }
};
class BgpListModule : public ListModule<BgpListModule> {
public:
    using ListModule::ListModule;
    // Shares the built-in background module's class name, so the presence treats it as that module
    // while taking list entries from presence_list_entry.
    static const char* class_name() { return "BgpModule"; }
    static const char* list_field() { return "list_of_bgps"; }
};
class W16ListModule : public ListModule<W16ListModule> {
public:
    using ListModule::ListModule;
    static const char* class_name() { return "MiscGraphicsModule"; }
    static const char* list_field() { return "list_of_w16s"; }
};
// A plugin's module, which the presence knows nothing about.
class PluginModule : public ListModule<PluginModule> {
public:
    using ListModule::ListModule;
    // A class name the presence has no texts for, so only the generic "Editing in module" text
    // applies.
    static const char* class_name() { return "WeatherPluginModule"; }
    static const char* list_field() { return "list_of_weather"; }
};

TEST_F(DiscordPresenceTest, ViewSwitchShowsTheTextsOfTheModuleAndView) {
    TempDir rom_dir;
    const auto rom_path = rom_dir.path() / "demo.nds";
    // A small demo ROM is loaded in these steps so a string provider exists for monster and
    // dungeon names.
    lanternox_demo::write_demo_rom(rom_path, {.small = true});
    auto project = std::make_shared<RomProject>(rom_path, nullptr);
    project->load();
    project->load_rom_data();
    project->init_patch_properties();
    auto strings = project->get_string_provider();
    ASSERT_NE(strings, nullptr);

    std::map<std::string, std::unique_ptr<AbstractModule>> modules;
    // The ROM module comes from its own factory and the rest from the builtin list, keyed by class
    // name for m().
    modules["RomModule"] = builtin_rom_module_class().factory(*project);
    for (const auto& module_class : builtin_module_classes()) {
        modules[module_class.class_name] = module_class.factory(*project);
    }
    BgpListModule bgp_with_list(*project);
    W16ListModule misc_with_list(*project);
    PluginModule plugin(*project);

    auto presence = make_presence();
    manager.trigger(EVT_PROJECT_OPEN, {.project = project});
    // Consume the project-open and focus activities so each case's next_activity is its view
    // switch.
    next_activity();
    manager.main_window_has_focus();
    next_activity();

    const std::string rom = "Version " + version();
    // Entries per gender form: monster + num_entities is the second form of the same monster.
    const auto num_entities = static_cast<int64_t>(lanternox_files::FileType::MD.properties().num_entities);
    const int64_t monster = 25;
    const std::string monster_name = strings->get_value(StringType::POKEMON_NAMES, monster);
    // The neighbouring name must differ, so an off-by-one index would fail the monster case.
    ASSERT_NE(strings->get_value(StringType::POKEMON_NAMES, monster + 1), monster_name);
    const std::string dungeon_name = strings->get_value(StringType::DUNGEON_NAMES_MAIN, 3);

    const std::vector<std::string> map_bg_crumbs{"Town Square", "Map Backgrounds", "demo.nds"};
    const std::vector<std::string> enter_crumbs{"Enter", "D01P11A", "Scenes", "demo.nds"};
    const std::vector<std::string> acting_crumbs{"Acting 3", "Acting (ssa)", "D01P11A", "Scenes", "demo.nds"};
    // The record's "type" field separates scenes shown by their crumb name, such as "Enter" and
    // "Acting 3".
    auto scene = [](const char* type) { return ItemData(std::make_shared<FieldRecord>(
                                            std::map<std::string, std::string>{{"type", type}},
                                            std::map<std::string, int64_t>{})); };
    // The dungeon id picks the dungeon name; floor_id 4 is expected as "Floor 5".
    auto floor = ItemData(std::make_shared<FieldRecord>(
        std::map<std::string, std::string>{}, std::map<std::string, int64_t>{{"dungeon.dungeon_id", 3}, {"floor_id", 4}}));
    auto wte = ItemData(std::make_shared<FieldRecord>(
        std::map<std::string, std::string>{{"wte_filename", "FONT/markfont.wte"}}, std::map<std::string, int64_t>{}));

    // The view is created with item_data and answers view_texts; breadcrumbs travel with the
    // event. Expected state equals rom where the view has no text of its own.
    struct Case {
        AbstractModule* module;
        std::string view_class;
        ItemData item_data;
        std::map<std::string, std::string> view_texts;
        std::vector<std::string> breadcrumbs;
        std::string details;
        std::string state;
    };
    // at() throws std::out_of_range if a class name is missing from the built modules.
    auto m = [&](const char* class_name) { return modules.at(class_name).get(); };
    // Examples of fallback: status pages give the ROM version text. W16 index 7 lies outside the
    // three-entry list and also gives it.
    const Case cases[] = {
        {m("RomModule"), "LxRomMainPage", {}, {}, {"demo.nds"}, "Editing the ROM", rom},
        {m("MapBgModule"), "LxMapBgBgPage", 4, {}, map_bg_crumbs, "Editing map backgrounds", "Town Square"},
        {m("MapBgModule"), "LxStatusPage", {}, {}, map_bg_crumbs, "Editing map backgrounds", rom},
        {&bgp_with_list, "LxBgpBgpPage", 2, {}, {"titlescreen"}, "Editing background images", "list_of_bgps[2]"},
        {&bgp_with_list, "LxStatusPage", {}, {}, {"Backgrounds"}, "Editing background images", rom},
        // The module itself names the file by its ROM path.
        {m("BgpModule"), "LxBgpBgpPage", 2, {}, {"titlescreen"}, "Editing background images",
         project->get_files_with_ext("bgp").at(2)},
        {m("ScriptModule"), "LxScriptSsaPage", scene("sse"), {}, enter_crumbs, "Editing scenes", "D01P11A / Enter"},
        {m("ScriptModule"), "LxScriptSsaPage", scene("ssa"), {}, acting_crumbs, "Editing scenes", "D01P11A / Acting 3"},
        {m("ScriptModule"), "LxScriptMapPage", "D01P11A", {}, {"D01P11A"}, "Editing scenes", rom},
        {m("MonsterModule"), "LxMonsterMonsterPage", monster, {}, {"x"}, "Editing Pokémon", monster_name},
        // The second gender form carries the name of the first.
        {m("MonsterModule"), "LxMonsterMonsterPage", monster + num_entities, {}, {"x"}, "Editing Pokémon", monster_name},
        {m("MonsterModule"), "LxMonsterEntryPage", monster, {}, {"x"}, "Editing Pokémon", rom},
        {m("SpriteModule"), "LxSpriteObjectPage", "AB/d", {}, {"d", "Objects"}, "Editing sprites", "d"},
        {m("SpriteModule"), "LxStatusPage", {}, {}, {"Objects"}, "Editing sprites", rom},
        {m("DungeonModule"), "LxDungeonDungeonPage", 3, {{"dungeon_name", "Beach Cave"}}, {"x"}, "Editing Dungeons",
         "Beach Cave"},
        {m("DungeonModule"), "LxDungeonFloorPage", floor, {}, {"x"}, "Editing Dungeons", dungeon_name + " - Floor 5"},
        {m("DungeonModule"), "LxDungeonFixedRoomsPage", {}, {}, {"x"}, "Editing Fixed Rooms", rom},
        {m("DungeonModule"), "LxDungeonFixedPage", 12, {}, {"x"}, "Editing Fixed Rooms", "Fixed Room 12"},
        {m("DungeonModule"), "LxDungeonGroupPage", {}, {}, {"x"}, "Editing Dungeons", rom},
        {m("DungeonGraphicsModule"), "LxDungeonGraphicsTilesetPage", 5, {}, {"x"}, "Editing dungeon tilesets",
         "Tileset 5"},
        {m("DungeonGraphicsModule"), "LxDungeonGraphicsDungeonBgPage", 2, {}, {"x"}, "Editing dungeon tilesets",
         "Background 172"},
        {m("DungeonGraphicsModule"), "LxStatusPage", {}, {}, {"x"}, "Editing dungeon tilesets", rom},
        {&misc_with_list, "LxMiscGraphicsW16Page", 1, {}, {"x"}, "Editing graphics", "list_of_w16s[1]"},
        {&misc_with_list, "LxMiscGraphicsW16Page", 7, {}, {"x"}, "Editing graphics", rom},
        {m("MiscGraphicsModule"), "LxMiscGraphicsWteWtuPage", wte, {}, {"x"}, "Editing graphics", "FONT/markfont.wte"},
        {m("MiscGraphicsModule"), "LxStatusPage", {}, {}, {"x"}, "Editing graphics", rom},
        {m("ListsModule"), "ActorListController", {}, {}, {"x"}, "Editing the actor list", rom},
        {m("ListsModule"), "StartersListController", {}, {}, {"x"}, "Editing the starters list", rom},
        {m("ListsModule"), "RecruitmentListController", {}, {}, {"x"}, "Editing the recruitment list", rom},
        {m("ListsModule"), "LxListsWorldMapPage", {}, {}, {"x"}, "Editing the world map", rom},
        {m("ListsModule"), "LxListsIqPage", {}, {}, {"x"}, "Editing lists", rom},
        {m("StringsModule"), "LxStringsStringsPage", "English", {{"langname", "English"}}, {"x"}, "Editing Text Strings",
         "English"},
        {m("StringsModule"), "LxStatusPage", {}, {}, {"x"}, "Editing Text Strings", rom},
        {m("PatchModule"), "LxPatchItemEffectsPage", {}, {}, {"x"}, "Editing item effects", rom},
        {m("PatchModule"), "LxPatchMoveEffectsPage", {}, {}, {"x"}, "Editing move effects", rom},
        {m("PatchModule"), "LxPatchSPEffectsPage", {}, {}, {"x"}, "Editing special processes", rom},
        {m("PatchModule"), "LxPatchAsmPage", {}, {}, {"x"}, "Editing patches", rom},
        {m("MovesItemsModule"), "LxMovesItemsItemPage", 3, {}, {"Oran Berry", "Items"}, "Editing Items", "Oran Berry"},
        {m("MovesItemsModule"), "LxMovesItemsMovePage", 3, {}, {"Tackle", "Moves"}, "Editing Moves", "Tackle"},
        {m("MovesItemsModule"), "LxMovesItemsItemListsPage", {}, {}, {"x"}, "Editing Item Lists", rom},
        // Modules without texts of their own: the generic ones.
        {m("GfxcrunchModule"), "LxGfxcrunchMainPage", {}, {}, {"x"}, "Editing in module \"GfxcrunchModule\"", rom},
        {&plugin, "WeatherPage", 1, {}, {"x"}, "Editing in module \"WeatherPluginModule\"", rom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module->module_class_name() + " / " + c.view_class + " / " + c.item_data.to_string());
        // A fresh controller class per case whose factory builds a FakeView with that case's
        // texts; the view class name is what the presence matches on.
        const auto view_class = ViewClass::controller(c.view_class, [&](AbstractModule& module, const ItemData& item) {
            return std::make_unique<FakeView>(module, item, c.view_texts);
        });
        auto view = view_class.create_controller(*c.module, c.item_data);
        // The view stays alive until the end of the iteration, after the activity has been read.
        manager.trigger(EVT_VIEW_SWITCH, {.module = c.module, .view = view.get(), .breadcrumbs = c.breadcrumbs});
        const auto activity = next_activity();
        // value() defaults to an empty string, so an absent state compares equal to an expected
        // empty one.
        EXPECT_EQ(activity.value("details", ""), c.details);
        EXPECT_EQ(activity.value("state", ""), c.state);
        // The ROM text stays as the large text for every view.
        EXPECT_EQ(activity["assets"]["large_text"], rom);
    }
    EXPECT_TRUE(log.above_debug().empty());
}

TEST_F(DiscordPresenceTest, WithoutADiscordClientNothingFailsAndTheLogStaysQuiet) {
    TempDir empty;
    // An empty runtime directory holds no socket, so no Discord client can be found. The variable
    // is restored when the scope ends.
    ScopedEnv nowhere("XDG_RUNTIME_DIR", empty.path().c_str());
    // A separate manager, so the fixture's manager and peer take no part.
    EventManager quiet_manager(timers.timer());
    auto presence = std::make_shared<DiscordPresence>(DiscordPresence::Options{
        .client = std::make_unique<DiscordIpcClient>("1234", test::fast_retries()),
        .timer = timers.timer(),
        .clock = [this] { return now; },
    });
    quiet_manager.register_listener(presence);
    auto project = std::make_shared<RomProject>(dir.path() / "game.nds", nullptr);
    auto rom_module = builtin_rom_module_class().factory(*project);
    quiet_manager.main_window_has_focus();
    quiet_manager.trigger(EVT_PROJECT_OPEN, {.project = project});
    quiet_manager.trigger(EVT_VIEW_SWITCH, {.module = rom_module.get(), .breadcrumbs = {"game.nds"}});
    quiet_manager.main_window_lost_focus();
    timers.fire(EventManager::FOCUS_LOST_CHECK_MS);
    timers.fire(IDLE_MS);
    // The presence still moves through its states with no connection.
    EXPECT_EQ(presence->current(), DiscordPresence::Current::IDLE);
    // Waits for at least three "No Discord client" messages from the client's retries; these stay
    // at or below debug level, as the next check requires.
    ASSERT_TRUE(FakeDiscordPeer::wait_until([&] { return log.count_containing("No Discord client") >= 3; }));
    EXPECT_TRUE(log.above_debug().empty());
    // The fixture's peer, in the other runtime directory, received nothing.
    EXPECT_TRUE(peer.activities().empty());
}

}  // namespace
}  // namespace lanternox
