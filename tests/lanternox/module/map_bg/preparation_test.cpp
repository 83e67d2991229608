/*
 * Checks MapBgPreparation against a project opened from a demo ROM: how it picks free names for
 * copied files, how it copies the files an entry shares when its page opens, how it turns rendered
 * chunks into Cairo surfaces, which script level gets the rest-room tileset overlay, and the
 * palette note text. Each fixture test writes a fresh ROM into a temporary directory, opens it,
 * waits for the project and loads the background list. open_page loads the same BMA, BPC, BPL and
 * BPA models the page would and runs perform_asset_copy on them. The last three tests need no
 * project and use plain TEST.
 */
#include "lanternox/module/map_bg/preparation.h"

#include <gtest/gtest.h>

#include <glibmm/init.h>

#include <memory>
#include <string>
#include <vector>

#include "image/image.h"
#include "lanternox/core/mapbg_util/abstract_map_tileset_renderer.h"
#include "lanternox/core/mapbg_util/map_tileset_overlay.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/support/project_test_support.h"
#include "lanternox_files/bg_list/bg_list_handler.h"
#include "lanternox_files/bma/bma_handler.h"
#include "lanternox_files/bpa/bpa_handler.h"
#include "lanternox_files/bpc/bpc_handler.h"
#include "lanternox_files/bpc/chunk_images.h"
#include "lanternox_files/bpl/bpl_handler.h"
#include "lanternox_files/static_data/pmd2_script_level.h"

namespace lanternox_test {
namespace {

using lanternox::RomProject;
using lanternox::map_bg::MapBgPreparation;
using namespace lanternox_files;

// Builds the ROM path of a map background file from its list name: the name is lowercased and
// joined to DIR with the extension, so "S01P01A" with BPL_EXT gives DIR + "/s01p01a" + BPL_EXT.
// Each char goes through unsigned char before std::tolower, because a negative char value is
// undefined input for it.
std::string path_of(const std::string& name, const char* ext) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::string(lanternox_files::DIR) + "/" + lower + ext;
}

class MapBgPreparationTest : public ::testing::Test {
protected:
    // Runs once for the suite: Glib has to be initialised before any Glib call the project makes,
    // and the config directory is kept private to the tests.
    static void SetUpTestSuite() {
        Glib::init();
        use_private_config_dir();
    }

    // Each test gets its own copy of the ROM, so files created and entries renamed by one test
    // never reach the next. A failed ASSERT here stops the test before its body runs.
    void SetUp() override {
        rom_path = temp.path() / "game.nds";
        write_file(rom_path, demo_rom_bytes());
        ASSERT_TRUE(open_and_wait(rom_path, host));
        ASSERT_TRUE(host.opened) << host.error_message();
        project = RomProject::get_current();
        ASSERT_NE(project, nullptr);
        list = project->open_file_in_rom(BG_LIST_PATH, FileType::BG_LIST_DAT);
    }

    // Gives the first list entry whose BMA name matches. It throws instead of returning a
    // sentinel, so a name missing from the demo ROM fails the test at once rather than indexing
    // past the list.
    size_t index_of(const std::string& bma_name) const {
        for (size_t i = 0; i < list->level.size(); ++i) {
            if (list->level[i].bma_name == bma_name) return i;
        }
        throw std::runtime_error("no entry " + bma_name);
    }

    // Runs the copy on an entry with its models, as the page does when it opens.
    bool open_page(size_t index) {
        // Taken by value: the copy step rewrites this entry's names in the list (see the sharing
        // test below), so the names used to load the models are read before that happens.
        const BgListEntry entry = list->level.at(index);
        auto bma = project->open_file_in_rom(path_of(entry.bma_name, BMA_EXT), FileType::BMA);
        auto bpc = project->open_file_in_rom(path_of(entry.bpc_name, BPC_EXT), FileType::BPC);
        auto bpl = project->open_file_in_rom(path_of(entry.bpl_name, BPL_EXT), FileType::BPL);
        std::vector<std::shared_ptr<Bpa>> bpas;
        for (const auto& name : entry.bpa_names) {
            // An empty BPA slot stays a null pointer, so each position in bpas matches the same
            // slot of entry.bpa_names.
            bpas.push_back(name ? project->open_file_in_rom(path_of(*name, BPA_EXT), FileType::BPA) : nullptr);
        }
        // A new preparation per call, so was_asset_copied reports only this call's copy.
        MapBgPreparation preparation;
        preparation.perform_asset_copy(*project, *list, index, *bma, *bpc, *bpl, bpas);
        return preparation.was_asset_copied;
    }

    TempDir temp;
    fs::path rom_path;
    TestHost host;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<BgList> list;
};

// The run of digits at the end of the name is counted up, and a name without one gets "1" added:
// FOO9 gives FOO10, FOO gives FOO1, T00P0 gives T00P1. The returned path is the lowercased ROM
// path of the new name with the same extension.
TEST_F(MapBgPreparationTest, FreeNamesCountTheLastDigitUp) {
    struct Case {
        const char* name;
        const char* ext;
        const char* expected;
    };
    const Case cases[] = {
        {"FOO9", BMA_EXT, "FOO10"},
        {"FOO10", BMA_EXT, "FOO11"},
        {"FOO", BPL_EXT, "FOO1"},
        {"S01P01A", BPL_EXT, "S01P01A1"},
        {"T00P0", BMA_EXT, "T00P1"},
        // T00P01 exists, so the next one is taken.
        {"T00P00", BMA_EXT, "T00P02"},
    };
    for (const Case& c : cases) {
        const auto [name, path] = MapBgPreparation::find_new_name(*project, c.name, c.ext);
        EXPECT_EQ(name, c.expected) << c.name;
        EXPECT_EQ(path, path_of(c.expected, c.ext)) << c.name;
    }
    // Once S01P01A1 exists as a BPL file, the next free BPL name is S01P01A2, while a BPC still
    // gets S01P01A1 because no BPC of that name exists.
    project->create_file_manually(path_of("S01P01A1", BPL_EXT), {});
    EXPECT_EQ(MapBgPreparation::find_new_name(*project, "S01P01A", BPL_EXT).first, "S01P01A2");
    // Only the same kind of file counts.
    EXPECT_EQ(MapBgPreparation::find_new_name(*project, "S01P01A", BPC_EXT).first, "S01P01A1");
}

// S01P01B uses S01P01A's BPL and BPC. Opening its page copies both under new names: BPL to
// S01P01A2 (S01P01A1 is taken beforehand), BPC to S01P01A1. Its own BMA and the owner's entry stay
// as they were, and the copied BPL has the same contents as the original.
TEST_F(MapBgPreparationTest, OnlyTheOpenedEntryGetsCopiesOfItsSharedFiles) {
    const size_t owner = index_of("S01P01A");
    const size_t sharer = index_of("S01P01B");
    ASSERT_EQ(list->level[sharer].bpl_name, "S01P01A");
    ASSERT_EQ(list->level[sharer].bpc_name, "S01P01A");
    const BgListEntry owner_before = list->level[owner];
    // Loaded before the copy, so the new file can be compared with the contents it was copied
    // from.
    const auto bpl = project->open_file_in_rom(path_of("S01P01A", BPL_EXT), FileType::BPL);
    // A file of the next name already exists: the copy takes the one after it.
    project->create_file_manually(path_of("S01P01A1", BPL_EXT), {});

    EXPECT_TRUE(open_page(sharer));
    EXPECT_EQ(list->level[sharer].bpl_name, "S01P01A2");
    EXPECT_EQ(list->level[sharer].bpc_name, "S01P01A1");
    EXPECT_EQ(list->level[sharer].bma_name, "S01P01B");
    EXPECT_EQ(list->level[owner], owner_before);
    EXPECT_EQ(*project->open_file_in_rom(path_of("S01P01A2", BPL_EXT), FileType::BPL), *bpl);
    EXPECT_TRUE(project->file_exists(path_of("S01P01A1", BPC_EXT)));

    // Neither entry shares anything any more.
    EXPECT_FALSE(open_page(owner));
    EXPECT_FALSE(open_page(sharer));
    EXPECT_EQ(list->level[owner], owner_before);
}

// init_chunk_imgs clears weird_palette, sets both animation durations from the demo files and
// converts every rendered chunk image into a Cairo surface. The nesting, collection, then chunk,
// then frames, is checked for size at each level against render_chunk_images of the same models.
// Pixels are compared only for the last image of each collection.
TEST_F(MapBgPreparationTest, ChunkImagesAreCairoSurfacesOfTheRenderedChunks) {
    const size_t index = index_of("T00P01");
    const BgListEntry entry = list->level[index];
    auto bpc = project->open_file_in_rom(path_of(entry.bpc_name, BPC_EXT), FileType::BPC);
    auto bpl = project->open_file_in_rom(path_of(entry.bpl_name, BPL_EXT), FileType::BPL);
    std::vector<std::shared_ptr<Bpa>> bpas;
    for (const auto& name : entry.bpa_names) {
        bpas.push_back(name ? project->open_file_in_rom(path_of(*name, BPA_EXT), FileType::BPA) : nullptr);
    }
    MapBgPreparation preparation;
    // Set beforehand so the test shows that init_chunk_imgs clears it.
    preparation.weird_palette = true;
    preparation.init_chunk_imgs(*bpc, *bpl, bpas);
    EXPECT_FALSE(preparation.weird_palette);
    EXPECT_EQ(preparation.bpa_durations, 20);
    EXPECT_EQ(preparation.pal_ani_durations, 10);
    const auto images = render_chunk_images(*bpc, *bpl, bpas);
    ASSERT_EQ(preparation.chunks_surfaces.size(), images.images.size());
    for (size_t collection = 0; collection < images.images.size(); ++collection) {
        ASSERT_EQ(preparation.chunks_surfaces[collection].size(), images.images[collection].size());
        const auto& chunk = images.images[collection].back();
        const auto& surfaces = preparation.chunks_surfaces[collection].back();
        ASSERT_EQ(surfaces.size(), chunk.size());
        ASSERT_EQ(surfaces.back().size(), chunk.back().size());
        // Cairo keeps no colour in transparent pixels.
        lximage::Image expected = *chunk.back().back();
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                if (expected.get_rgba(x, y).a == 0) expected.set_rgba(x, y, {0, 0, 0, 0});
            }
        }
        EXPECT_EQ(lanternox::cairo_surface_to_image(surfaces.back().back()), expected);
    }
}

// Renders any tile list as one opaque yellow strip, 24 pixels high and 24 per tile wide, so an
// overlay built from it has known pixels and needs no tileset files.
class OneColourTileset : public lanternox::AbstractMapTilesetRenderer {
public:
    lximage::Image render(std::span<const int>, int width) const override {
        return lximage::Image::new_rgba(width * 24, 24, {255, 255, 0, 255});
    }
};

// Builds a script level with only its id and its map type set; the type is kept as its raw uint16
// value.
Pmd2ScriptLevel level(uint16_t id, Pmd2ScriptLevelMapType type) {
    Pmd2ScriptLevel result;
    result.id = id;
    result.mapty = static_cast<uint16_t>(type);
    return result;
}

// init_rest_room_note skips ROOM and WORLD_MAP levels and asks the resolver only for the first
// TILESET or FIXED_ROOM level. It returns true and hands the same overlay to the drawer only when
// that level resolves. When it does not, no later level is tried: level 6 is never asked for. The
// toggle flips the overlay's enabled flag each time.
TEST(MapBgRestRoom, TheFirstTilesetOrFixedRoomLevelGetsTheOverlay) {
    using enum Pmd2ScriptLevelMapType;
    struct Case {
        const char* name;
        std::vector<Pmd2ScriptLevel> levels;
        bool resolves;
        std::vector<uint16_t> asked;  // levels the resolver was asked for
        bool overlay;
    };
    const Case cases[] = {
        {"no levels", {}, true, {}, false},
        {"rooms and world maps only", {level(1, ROOM), level(2, WORLD_MAP)}, true, {}, false},
        {"a tileset level after a room", {level(1, ROOM), level(2, TILESET), level(3, FIXED_ROOM)}, true, {2}, true},
        {"a fixed room", {level(4, FIXED_ROOM)}, true, {4}, true},
        {"an unresolvable tileset", {level(5, TILESET), level(6, FIXED_ROOM)}, false, {5}, false},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> asked;
        // Records every id it is asked for, so the test can prove that one level at most is
        // resolved.
        const auto resolve = [&](const Pmd2ScriptLevel& l) -> std::shared_ptr<const lanternox::AbstractMapTilesetRenderer> {
            asked.push_back(l.id);
            if (!c.resolves) return nullptr;
            return std::make_shared<OneColourTileset>();
        };
        // Built with no models and a zero size: only its overlay slot is read here.
        lanternox::map_bg::Drawer drawer(nullptr, nullptr, 0, 0, {});
        MapBgPreparation preparation;
        EXPECT_EQ(preparation.init_rest_room_note(c.levels, resolve, &drawer), c.overlay) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(preparation.tileset_drawer_overlay != nullptr, c.overlay) << c.name;
        // With no overlay both are null, so the drawer never gets an overlay that the preparation
        // does not hold.
        EXPECT_EQ(drawer.get_overlay(), preparation.tileset_drawer_overlay) << c.name;
        // The toggle checks need an overlay, so cases without one stop here.
        if (!c.overlay) continue;
        EXPECT_TRUE(preparation.tileset_drawer_overlay->enabled);
        // The toggle reaches the drawer's overlay because both hold the same object.
        preparation.on_btn_toggle_overlay_rendering_clicked();
        EXPECT_FALSE(drawer.get_overlay()->enabled);
        preparation.on_btn_toggle_overlay_rendering_clicked();
        EXPECT_TRUE(drawer.get_overlay()->enabled);
    }
}

// The note must have exactly five newlines and end on one, so its last line is terminated too. Its
// formula is joined by U+00A0 no-break spaces, so a label cannot wrap it. rfind from position 0
// checks that the text starts with the given sentence.
TEST(MapBgPaletteNote, FiveLinesWithAnUnbreakableFormula) {
    const std::string text = MapBgPreparation::palette_note_text();
    EXPECT_EQ(MapBgPreparation::palette_note_title(), "Background Palettes");
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, 5u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.find("a new value of (old_value\u00a0+\u00a014)\u00a0mod\u00a016.\n"), std::string::npos);
    EXPECT_EQ(text.rfind("Map backgrounds can be used as primary or secondary.\n", 0), 0u);
}

}  // namespace
}  // namespace lanternox_test
