#include "lanternox/core/sprites/sprite_provider.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lanternox/core/sprites/sprite_image_ops.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/dungeon_bin/img_itm.h"
#include "lanternox_files/dungeon_bin/img_trp.h"
#include "lanternox/support/sprite_test_support.h"
#include "support/temp_dir.h"

namespace {

using lanternox::SpriteAndOffsetAndDims;
using lanternox::SpriteProvider;
using namespace lanternox_sprite_test;

// Entries the demo ROM spoils on purpose.
constexpr int NEGATIVE_SPRITE_ENTRY = 553;
// With NEGATIVE_SPRITE_ENTRY, monster data entries that must give the error sprite.
constexpr int PAST_PACK_SPRITE_ENTRY = 552;

// The item entry handed to get_for_item; only item_id serves as the cache key, while sprite and
// palette choose the picture.
struct DemoItem {
    int item_id;
    int sprite;
    int palette;
};

class SpriteProviderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { demo = std::make_unique<DemoProject>(); }
    static void TearDownTestSuite() { demo.reset(); }

    void SetUp() override {
        std::filesystem::remove(demo->standin_file());
        provider = std::make_unique<SpriteProvider>(*demo->project);
        provider->init_loader();
    }
    void TearDown() override {
        // Tasks still queued must not outlive the test that made them unnoticed.
        lxtest::drain_main_loop();
        // Removes any table the test stored, so the shared project is back to defaults for the
        // next test.
        std::filesystem::remove(demo->standin_file());
    }

    // Requests, waits for the callback, and returns what the request answers then.
    SpriteAndOffsetAndDims loaded(const std::function<SpriteAndOffsetAndDims(const lanternox::AfterLoadCb&)>& get) {
        // If the first answer is not the loader sprite, the sprite was cached already, and no
        // callback will come to wait for.
        bool called = false;
        auto first = get([&] { called = true; });
        if (!same_surface(first, provider->get_loader())) return first;  // cached already
        // iterate_until returns false when the loop ends without the callback, which fails here
        // instead of hanging.
        EXPECT_TRUE(lxtest::iterate_until([&] { return called; })) << "the sprite never arrived";
        // Asked again after the callback, the request is answered from the cache, so no callback
        // is given.
        return get({});
    }
    SpriteAndOffsetAndDims monster(int md_index, int direction = 0) {
        return loaded([&](const auto& cb) { return provider->get_monster(md_index, direction, cb); });
    }
    SpriteAndOffsetAndDims placeholder(int actor_id, int direction = 0) {
        return loaded([&](const auto& cb) { return provider->get_actor_placeholder(actor_id, direction, cb); });
    }

    lanternox::RomProject& project() { return *demo->project; }

    // Shared by the whole suite, while `provider` is made anew for each test.
    static inline std::unique_ptr<DemoProject> demo;
    std::unique_ptr<SpriteProvider> provider;
};

TEST_F(SpriteProviderTest, AnswersWithTheLoadingSpriteFirstAndTheSpriteOnceTheLoopRan) {
    int calls = 0;
    // Monster 7 facing direction 3; the callback counts how often the provider calls back.
    const auto first = provider->get_monster(7, 3, [&] { ++calls; });
    EXPECT_TRUE(same_surface(first, provider->get_loader()));
    // The loader is 24 pixels wide, with its offsets at half its width and its full height, so its
    // bottom centre sits on the position.
    EXPECT_EQ(first.width, 24);
    EXPECT_EQ(first.x_offset, 12);  // stands centred on the position
    EXPECT_EQ(first.y_offset, 24);
    // The load and the callback wait for the main loop, so nothing runs inside the request itself.
    EXPECT_EQ(calls, 0);  // nothing happens before the loop runs

    ASSERT_TRUE(lxtest::iterate_until([&] { return calls > 0; }));
    const auto real = provider->get_monster(7, 3);
    // library_render draws the same monster frame directly, as the expected picture and origin.
    const auto expected = library_render(project(), 7, 3);
    EXPECT_EQ(pixels_of(real), expected.image);
    EXPECT_EQ(real.x_offset, expected.origin_x);
    EXPECT_EQ(real.y_offset, expected.origin_y);
    EXPECT_EQ(real.width, expected.image.width());
    EXPECT_EQ(real.height, expected.image.height());
    // Runs whatever is still queued, to show the callback is not called a second time.
    lxtest::drain_main_loop();
    EXPECT_EQ(calls, 1);
}

TEST_F(SpriteProviderTest, OneLoadPerKeyAndEveryWaitingCallbackIsCalled) {
    int first_calls = 0, second_calls = 0;
    const auto a = provider->get_monster(5, 0, [&] { ++first_calls; });
    const auto b = provider->get_monster(5, 0, [&] { ++second_calls; });
    EXPECT_TRUE(same_surface(a, provider->get_loader()));
    EXPECT_TRUE(same_surface(b, provider->get_loader()));
    // The second request for the same key joins the pending load instead of starting one.
    EXPECT_EQ(provider->loads_started(), 1u);

    ASSERT_TRUE(lxtest::iterate_until([&] { return first_calls > 0 && second_calls > 0; }));
    lxtest::drain_main_loop();
    EXPECT_EQ(first_calls, 1);
    EXPECT_EQ(second_calls, 1);

    // Cached from now on: the same surface, no new load, the callback is not needed.
    const auto c = provider->get_monster(5, 0, [&] { ++first_calls; });
    EXPECT_TRUE(same_surface(c, provider->get_monster(5, 0)));
    EXPECT_FALSE(same_surface(c, provider->get_loader()));
    lxtest::drain_main_loop();
    EXPECT_EQ(provider->loads_started(), 1u);
    EXPECT_EQ(first_calls, 1);

    // Other kinds and directions are other keys.
    provider->get_monster(5, 1);
    provider->get_monster_outline(5, 0);
    EXPECT_EQ(provider->loads_started(), 3u);
}

TEST_F(SpriteProviderTest, UnusableMonsterEntriesGiveTheErrorSpriteCachedUntilReset) {
    struct Case {
        const char* what;
        int md_index;
    };
    // Four entries that cannot be drawn: two spoiled in the demo ROM, an index past the monster
    // data and a negative index.
    for (auto c : {Case{"negative sprite index", NEGATIVE_SPRITE_ENTRY}, Case{"past the pack", PAST_PACK_SPRITE_ENTRY},
                   Case{"past the monster data", 100000}, Case{"negative md index", -4}}) {
        SCOPED_TRACE(c.what);
        LogCapture log("lanternox.core.sprite_provider");
        // loads_started only counts up and is never lowered by reset, so the test measures the
        // change.
        const size_t loads = provider->loads_started();
        const auto result = monster(c.md_index);
        EXPECT_TRUE(same_surface(result, provider->get_error()));
        // The error sprite is placed like the loader, bottom centre on the position.
        EXPECT_EQ(result.x_offset, result.width / 2);
        EXPECT_EQ(result.y_offset, result.height);
        EXPECT_TRUE(log.contains("Error loading a monster sprite for " + std::to_string(c.md_index) + "."));

        // The failure is cached too: asking again returns the error sprite without a further load.
        EXPECT_TRUE(same_surface(provider->get_monster(c.md_index, 0), provider->get_error()));
        EXPECT_EQ(provider->loads_started(), loads + 1);
    }
    // After reset the failure is forgotten, so the same entry answers with the loader and loads
    // once more.
    provider->reset();
    const size_t loads = provider->loads_started();
    EXPECT_TRUE(same_surface(provider->get_monster(NEGATIVE_SPRITE_ENTRY, 0), provider->get_loader()));
    EXPECT_EQ(provider->loads_started(), loads + 1);
}

TEST_F(SpriteProviderTest, DirectionZeroShowsTheFirstAnimationLikeDirectionOne) {
    const auto none = monster(9, 0);
    const auto first = monster(9, 1);
    // Direction 0 and 1 are separate keys, so each has its own surface even though the pictures
    // match.
    EXPECT_FALSE(same_surface(none, first));  // two keys, two renders
    EXPECT_EQ(pixels_of(none), pixels_of(first));
    EXPECT_EQ(none.x_offset, first.x_offset);
    EXPECT_EQ(none.y_offset, first.y_offset);
    // The direction does matter: facing the other way is another picture.
    EXPECT_NE(pixels_of(monster(9, 5)), pixels_of(first));
}

TEST_F(SpriteProviderTest, OutlineIsTheWhiteEdgeOfTheMonster) {
    // The outline is checked against monster_outline of the direct render and keeps that render's
    // origin.
    const auto outline = loaded([&](const auto& cb) { return provider->get_monster_outline(3, 2, cb); });
    const auto expected = library_render(project(), 3, 2);
    EXPECT_EQ(pixels_of(outline), visible(lanternox::sprite_image_ops::monster_outline(expected.image)));
    EXPECT_EQ(outline.x_offset, expected.origin_x);
    EXPECT_EQ(outline.y_offset, expected.origin_y);
}

TEST_F(SpriteProviderTest, PlaceholdersDrawTheStandInMonsterAndFallBackToMonsterOne) {
    // Actors 0 and 1 stand in as monster 1 by default, actor 2 as monster 4.
    const auto unknown = placeholder(9999);
    const auto actor0 = placeholder(0);
    EXPECT_EQ(pixels_of(unknown), pixels_of(actor0));
    EXPECT_NE(pixels_of(unknown), pixels_of(placeholder(2)));

    const auto monster1 = library_render(project(), 1, 0);
    // The expected placeholder is monster 1 with the stripes from the data folder laid over it.
    EXPECT_EQ(pixels_of(unknown),
              visible(lanternox::sprite_image_ops::actor_placeholder(monster1.image, SpriteProvider::stripes_image())));
    EXPECT_EQ(unknown.x_offset, monster1.origin_x);
    EXPECT_EQ(unknown.y_offset, monster1.origin_y);
}

TEST_F(SpriteProviderTest, DefaultStandInTable) {
    const auto& table = provider->get_standin_entities();
    EXPECT_EQ(table, lanternox::default_standin_entities());
    // The default table has 57 actors; the pairs below are samples, and actors 5 and 68 are
    // absent.
    EXPECT_EQ(table.size(), 57u);
    for (auto [actor, monster_index] : std::vector<std::pair<int, int>>{
             {0, 1}, {2, 4}, {14, 26}, {22, 152}, {29, 271}, {45, 430}, {46, 488}, {57, 488}, {58, 1}, {67, 4}}) {
        EXPECT_EQ(table.at(actor), monster_index) << actor;
    }
    EXPECT_FALSE(table.contains(5));
    EXPECT_FALSE(table.contains(68));
}

TEST_F(SpriteProviderTest, StandInTableIsStoredWithTextKeysAndRedrawsPlaceholders) {
    // Actor 5 is not in the default table, so this is monster 1.
    const auto before = placeholder(5);  // not in the default table: monster 1
    // get_standin_entities returns a reference the test edits before handing it to
    // set_standin_entities, which writes the file.
    auto& table = provider->get_standin_entities();
    table[5] = 7;
    table[300] = 12;
    provider->set_standin_entities(table);

    // The file: one object, actor ids as text keys, monster indices as numbers.
    std::ifstream in(demo->standin_file());
    const auto document = nlohmann::json::parse(in);
    ASSERT_TRUE(document.is_object());
    EXPECT_EQ(document.at("5"), 7);
    EXPECT_EQ(document.at("300"), 12);
    EXPECT_EQ(document.at("46"), 488);
    // 57 default entries plus the new actors 5 and 300 make 59 keys.
    EXPECT_EQ(document.size(), 59u);

    // The placeholder is made again, now of monster 7.
    const size_t loads = provider->loads_started();
    const auto after = placeholder(5);
    EXPECT_EQ(provider->loads_started(), loads + 1);
    EXPECT_NE(pixels_of(after), pixels_of(before));
    const auto monster7 = library_render(project(), 7, 0);
    EXPECT_EQ(pixels_of(after),
              visible(lanternox::sprite_image_ops::actor_placeholder(monster7.image, SpriteProvider::stripes_image())));

    // A provider of the next session reads the table back.
    SpriteProvider next(project());
    EXPECT_EQ(next.get_standin_entities(), table);
}

TEST_F(SpriteProviderTest, UnreadableStandInFileGivesTheDefaultsAndAnError) {
    // Bad files in turn: broken JSON, an array, a non-numeric key, a text value, a fractional
    // value, a key with trailing letters and an empty file.
    for (const std::string content :
         {"{not json", "[1, 2]", "{\"abc\": 3}", "{\"3\": \"seven\"}", "{\"3\": 1.5}", "{\"3x\": 1}", ""}) {
        SCOPED_TRACE(content);
        {
            // The stream closes at the end of the block, so the whole content is written before
            // the provider reads it.
            std::ofstream out(demo->standin_file(), std::ios::trunc);
            out << content;
        }
        LogCapture log("lanternox.core.sprite_provider");
        // Each bad file is read by a fresh provider, which keeps the default table and logs at
        // error level.
        SpriteProvider fresh(project());
        EXPECT_EQ(fresh.get_standin_entities(), lanternox::default_standin_entities());
        EXPECT_TRUE(log.contains(
            "Failed to load standin sprites from " + demo->standin_file().string() + ", falling back to default: ",
            spdlog::level::err));
        // The broken file is left for the user to look at until a table is set.
        std::ifstream in(demo->standin_file());
        // The provider leaves the file exactly as written.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
    }
}

TEST_F(SpriteProviderTest, TrapIconsUseTheirPaletteAndUnknownTrapsFail) {
    using lanternox_files::MappaTrapType;
    auto dungeon_bin =
        project().open_file_in_rom(lanternox_files::DUNGEON_BIN_PATH, lanternox_files::FileType::DUNGEON_BIN);
    // The trap icons read straight from the ROM, as the reference to compare with.
    auto traps = dungeon_bin->get_as<lanternox_files::ImgTrp>(SpriteProvider::TRP_FILENAME);

    struct Case {
        int trap;
        // The palette the icon must be drawn with, or -1 where the trap must give the error
        // sprite.
        int palette;  // -1: no icon
    };
    // Trap ids 25, 26, 34 and -1 have no icon, while the others each expect palette 0 or 1.
    for (auto c : {Case{static_cast<int>(MappaTrapType::MUD_TRAP), 1}, Case{static_cast<int>(MappaTrapType::UNUSED), 0},
                   Case{static_cast<int>(MappaTrapType::WONDER_TILE), 0}, Case{27, 0}, Case{33, 1}, Case{25, -1},
                   Case{26, -1}, Case{34, -1}, Case{-1, -1}}) {
        SCOPED_TRACE(c.trap);
        LogCapture log("lanternox.core.sprite_provider");
        const auto icon = loaded([&](const auto& cb) { return provider->get_for_trap(c.trap, cb); });
        if (c.palette < 0) {
            EXPECT_TRUE(same_surface(icon, provider->get_error()));
            EXPECT_TRUE(log.contains("Error loading a trap sprite for " + std::to_string(c.trap) + "."));
            continue;
        }
        // The icon must match the ImgTrp image for that trap and palette, converted to RGBA.
        EXPECT_EQ(pixels_of(icon), traps->to_image(c.trap, c.palette)->to_rgba());
        EXPECT_EQ(icon.x_offset, 0);
        EXPECT_EQ(icon.y_offset, 0);
        EXPECT_EQ(icon.width, 24);
        EXPECT_EQ(icon.height, 24);
    }
    // The enumeration is accepted as well, and hits the same cache entry.
    EXPECT_TRUE(same_surface(provider->get_for_trap(MappaTrapType::MUD_TRAP),
                             provider->get_for_trap(static_cast<int>(MappaTrapType::MUD_TRAP))));
}

TEST_F(SpriteProviderTest, ItemIconsAreKeyedByItemIdWithColourZeroTransparent) {
    auto dungeon_bin =
        project().open_file_in_rom(lanternox_files::DUNGEON_BIN_PATH, lanternox_files::FileType::DUNGEON_BIN);
    auto items = dungeon_bin->get_as<lanternox_files::ImgItm>(SpriteProvider::ITM_FILENAME);

    // Item id 70, drawn from sprite 3 with palette 5.
    const DemoItem apple{.item_id = 70, .sprite = 3, .palette = 5};
    const auto icon = loaded([&](const auto& cb) { return provider->get_for_item(apple, cb); });
    EXPECT_EQ(icon.width, 16);
    EXPECT_EQ(icon.height, 16);
    EXPECT_EQ(icon.x_offset, 0);
    // The indexed reference image, whose indices decide which pixels must be transparent.
    const auto indexed = *items->to_image(3, 5);
    const auto pixels = pixels_of(icon);
    int transparent = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const uint8_t index = indexed.get_index(x, y);
            const auto p = pixels.get_rgba(x, y);
            // The first colour of each group of 16 is transparent; every other index gives its
            // palette colour at full alpha.
            if (index % 16 == 0) {
                EXPECT_EQ(p.a, 0);
                ++transparent;
            } else {
                EXPECT_EQ(p, (lximage::Rgba{indexed.palette()[index].r, indexed.palette()[index].g,
                                            indexed.palette()[index].b, 255}));
            }
        }
    }
    // At least one transparent pixel and at least one opaque pixel, so both branches of the loop
    // were checked.
    EXPECT_GT(transparent, 0);
    EXPECT_LT(transparent, 256);

    // The item id is the key: another entry with that id gets the cached icon.
    EXPECT_TRUE(same_surface(provider->get_for_item(DemoItem{70, 9, 1}), icon));

    LogCapture log("lanternox.core.sprite_provider");
    // Sprite 5000 does not exist, so item 71 gets the error sprite, and the log names the item,
    // sprite and palette.
    const auto missing = loaded([&](const auto& cb) { return provider->get_for_item(DemoItem{71, 5000, 0}, cb); });
    EXPECT_TRUE(same_surface(missing, provider->get_error()));
    EXPECT_TRUE(log.contains("Error loading an item sprite for item 71 (sprite 5000, palette 0)."));
}

TEST_F(SpriteProviderTest, GroundObjectsAndTheirFailures) {
    auto crate = project().open_file_in_rom("GROUND/crate.wan", lanternox_files::FileType::WAN);
    // Frame 0 of animation 0 in group 0 is what get_for_object is expected to show.
    const auto expected = crate->render_animation_frame(0, 0, 0);
    const auto sprite = loaded([&](const auto& cb) { return provider->get_for_object("crate", cb); });
    EXPECT_EQ(pixels_of(sprite), expected.image);
    EXPECT_EQ(sprite.x_offset, expected.origin_x);
    EXPECT_EQ(sprite.y_offset, expected.origin_y);

    // A broken file, a missing one and a name that leads out of the GROUND folder all give the
    // error sprite.
    for (const std::string name : {"broken", "no_such_object", "../BALANCE/monster"}) {
        SCOPED_TRACE(name);
        LogCapture log("lanternox.core.sprite_provider");
        const auto failed = loaded([&](const auto& cb) { return provider->get_for_object(name, cb); });
        EXPECT_TRUE(same_surface(failed, provider->get_error()));
        EXPECT_TRUE(log.contains("Error loading an object sprite for " + name + "."));
    }
}

TEST_F(SpriteProviderTest, ResetMakesEveryKindAgain) {
    // One request of each of the six kinds, each with its own key.
    const std::vector<std::function<SpriteAndOffsetAndDims(const lanternox::AfterLoadCb&)>> requests{
        [&](const auto& cb) { return provider->get_monster(2, 0, cb); },
        [&](const auto& cb) { return provider->get_monster_outline(2, 0, cb); },
        [&](const auto& cb) { return provider->get_actor_placeholder(3, 0, cb); },
        [&](const auto& cb) { return provider->get_for_object("torch", cb); },
        [&](const auto& cb) { return provider->get_for_trap(4, cb); },
        [&](const auto& cb) {
            return provider->get_for_item(DemoItem{1, 1, 1}, cb);
        },
    };
    std::vector<SpriteAndOffsetAndDims> first;
    for (const auto& request : requests) first.push_back(loaded(request));
    const size_t loads = provider->loads_started();
    // Each kind was loaded once, so there is one load per request.
    EXPECT_EQ(loads, requests.size());

    provider->reset();
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        // After reset every kind answers with the loader again.
        EXPECT_TRUE(same_surface(requests[i]({}), provider->get_loader()));
        const auto again = loaded(requests[i]);
        // The new load gives a new surface with the same pixels.
        EXPECT_FALSE(same_surface(again, first[i]));
        EXPECT_EQ(pixels_of(again), pixels_of(first[i]));
    }
    // Each kind was loaded once before reset and once after, so the count doubles.
    EXPECT_EQ(provider->loads_started(), 2 * loads);
}

TEST_F(SpriteProviderTest, ALoadCutOffByResetStillCallsBackAndStores) {
    bool called = false;
    provider->get_monster(11, 0, [&] { called = true; });
    // Reset happens while the load is still pending.
    provider->reset();
    ASSERT_TRUE(lxtest::iterate_until([&] { return called; }));
    const size_t loads = provider->loads_started();
    // The load finished after reset still stored its result, so asking again starts no load.
    EXPECT_FALSE(same_surface(provider->get_monster(11, 0), provider->get_loader()));
    EXPECT_EQ(provider->loads_started(), loads);
}

TEST_F(SpriteProviderTest, ACallbackMayRequestAgainAndAFailingOneDoesNotStopTheOthers) {
    SpriteAndOffsetAndDims seen_in_callback;
    bool later_called = false;
    // This callback asks again while the callbacks run, and must already get the finished sprite.
    provider->get_monster(13, 0, [&] { seen_in_callback = provider->get_monster(13, 0); });
    // A throwing callback among the waiting ones.
    provider->get_monster(13, 0, [] { throw std::runtime_error("a broken page"); });
    provider->get_monster(13, 0, [&] { later_called = true; });
    // The callback after the throwing one is still called.
    ASSERT_TRUE(lxtest::iterate_until([&] { return later_called; }));
    EXPECT_FALSE(same_surface(seen_in_callback, provider->get_loader()));
    EXPECT_EQ(pixels_of(seen_in_callback), library_render(project(), 13, 0).image);
}

TEST_F(SpriteProviderTest, EveryLoadedProjectHasItsOwnProvider) {
    // The project's own provider is not the fixture's, so its cache starts empty as well.
    auto own = project().get_sprite_provider();
    ASSERT_NE(own, nullptr);
    DemoProject other;
    auto theirs = other.project->get_sprite_provider();
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(theirs, own);
    // Separate caches: the same key is loaded by each.
    own->get_monster(2, 0);
    theirs->get_monster(2, 0);
    // Each provider made exactly one load for the same key, showing the caches are not shared.
    EXPECT_EQ(own->loads_started(), 1u);
    EXPECT_EQ(theirs->loads_started(), 1u);
}

TEST_F(SpriteProviderTest, StripesComeFromTheDataFolderOrAreOurOwn) {
    // The shipped file draws what our own stripes draw, so a missing file changes nothing visible.
    ASSERT_TRUE(std::filesystem::exists(SpriteProvider::stripes_file()));
    EXPECT_EQ(SpriteProvider::stripes_file().filename(), "stripes.png");
    const auto shipped = lximage::Image::read_png_file(SpriteProvider::stripes_file()).to_rgba();
    // Called without a path, stripes_image reads the shipped file.
    EXPECT_EQ(SpriteProvider::stripes_image(), shipped);
    const auto own = lanternox::sprite_image_ops::make_stripes_image();
    // The shipped file, tiled, matches the built-in stripes pixel for pixel.
    for (int y = 0; y < shipped.height(); ++y) {
        for (int x = 0; x < shipped.width(); ++x) {
            ASSERT_EQ(shipped.get_rgba(x, y), own.get_rgba(x % own.width(), y % own.height())) << x << "," << y;
        }
    }

    lxtest::TempDir dir;
    auto other = lximage::Image::new_rgba(3, 2, {1, 2, 3, 255});
    other.save_png(dir.path() / "other.png");
    {
        std::ofstream out(dir.path() / "broken.png");
        out << "not a picture";
    }
    struct Case {
        const char* file;
        lximage::Image expected;
        bool logged;
    };
    // A readable PNG is used as it is, without a log line; a missing or unreadable file falls back
    // to the built-in stripes and logs.
    const Case cases[] = {
        {"other.png", other, false},
        {"missing.png", own, true},
        {"broken.png", own, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        LogCapture log("lanternox.core.sprite_provider");
        EXPECT_EQ(SpriteProvider::stripes_image(dir.path() / c.file), c.expected);
        EXPECT_EQ(log.contains("using built-in stripes"), c.logged);
    }
}

TEST_F(SpriteProviderTest, StatusSpritesExistWithoutInitLoader) {
    // A provider that never had init_loader called still has its status sprites.
    SpriteProvider fresh(project());
    const auto loader = fresh.get_loader();
    const auto error = fresh.get_error();
    ASSERT_TRUE(loader.surface);
    ASSERT_TRUE(error.surface);
    // Loader and error are both 24 pixels, but their pictures differ.
    EXPECT_EQ(loader.width, 24);
    EXPECT_EQ(error.height, 24);
    EXPECT_NE(pixels_of(loader), pixels_of(error));
    // Even without init_loader, a monster request answers with the loader.
    EXPECT_TRUE(same_surface(fresh.get_monster(1, 0), loader));
}

}  // namespace
