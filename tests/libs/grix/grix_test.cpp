/*
 * Round-trips dungeon tilesets through the grix package. ExplorersGrix turns the five tileset
 * models into an XML document plus indexed PNG sheets: one rule sheet per variation and a rest
 * sheet. ExplorersGrixImporter rebuilds the models from that folder. Tilesets come from the demo
 * ROM's dungeon pack, unpacked once and copied out per call. The GrixTest fixture gives each test
 * a folder of its own, and its export helper must run before its import helper because import
 * reads what export wrote.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "grix/grix.h"
#include "grix/template_image.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/static_data/orvik_config.h"

namespace lxgrix {
namespace {

using namespace lanternox_files;
namespace fs = std::filesystem;

// The five models a tileset is made of; the defaulted equality lets a test see whether a refused
// import touched any of them.
struct Tileset {
    Dma dma;
    Dpc dpc;
    Dpci dpci;
    Dpl dpl;
    Dpla dpla;
    friend bool operator==(const Tileset&, const Tileset&) = default;
};

Tileset demo_tileset(size_t i) {
    // Built once per test program by the static initialiser, since building and unpacking the ROM
    // is the slow part; later calls only look up files in the shared pack.
    static const std::shared_ptr<DungeonBinPack> pack = [] {
        const nds::Rom rom = lanternox_demo::build_demo_rom({.small = true});
        HandlerOptions options;
        options.static_data = get_orvik_config_for_game_code(lanternox_demo::DEMO_GAME_CODE);
        return FileType::DUNGEON_BIN.deserialize(rom.get_file(DUNGEON_BIN_PATH), options);
    }();
    // Tileset i is the group of files named dungeon<i> with five extensions; each model is
    // dereferenced and copied, so callers may change their Tileset without touching the pack.
    const std::string base = "dungeon" + std::to_string(i);
    return {*pack->get_as<Dma>(base + ".dma"), *pack->get_as<Dpc>(base + ".dpc"), *pack->get_as<Dpci>(base + ".dpci"),
            *pack->get_as<Dpl>(base + ".dpl"), *pack->get_as<Dpla>(base + ".dpla")};
}

class GrixTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id plus test name keep folders apart when several test programs or tests run at
        // once.
        folder = fs::temp_directory_path() /
                 ("grix_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run that stopped before TearDown.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Writes the package of `t` into the folder as the tileset page does.
    void export_package(const Tileset& t) const {
        ExplorersGrix grix(t.dma, t.dpc, t.dpci, t.dpl, t.dpla);
        std::ofstream(folder / "tileset.grix.xml") << prettify(grix.get_xml());
        const auto sheets = grix.get_tiles();
        const auto names = grix.get_filenames();
        // get_tiles and get_filenames line up by index, so sheet i is saved under name i.
        for (size_t i = 0; i < sheets.size(); ++i) sheets[i].save_png(folder / names[i]);
    }
    void import_package(Tileset& t) const {
        // Only the three rule sheets are passed in; the rest sheet is found through the document's
        // <sheets><rest file=...> entry.
        ExplorersGrixImporter(t.dma, t.dpc, t.dpci, t.dpl, t.dpla)
            .do_import(folder, folder / "tileset.grix.xml", folder / VAR0_FN, folder / VAR1_FN, folder / VAR2_FN);
    }

    fs::path folder;
};

// The pixels of chunk `c` as a colour index per pixel (palette x 16 + colour).
std::vector<uint8_t> chunk_pixels(const Tileset& t, size_t c) {
    // Goes through the shared palettes so two chunks compare equal only when they draw the same
    // colour indices, whatever their chunk or tile numbers.
    const auto image = t.dpc.single_chunk_to_image(c, t.dpci, t.dpl.palettes);
    return {image.data().begin(), image.data().end()};
}

TEST_F(GrixTest, ExportThenImportDrawsEveryRuleAndKeepsPalettesAndAnimation) {
    for (size_t i : {0, 1, 2, 3}) {
        SCOPED_TRACE("tileset " + std::to_string(i));
        const Tileset original = demo_tileset(i);
        export_package(original);
        Tileset imported;
        import_package(imported);

        // Compares pixels, not chunk numbers, for every type, neighbour key and variation, so a
        // renumbered chunk list still passes as long as each rule draws the same picture.
        for (size_t type = 0; type < DMA_TYPES; ++type) {
            for (unsigned key = 0; key < DMA_NEIGHBOR_KEYS; ++key) {
                const auto was = original.dma.get(static_cast<DmaType>(type), key);
                const auto now = imported.dma.get(static_cast<DmaType>(type), key);
                for (size_t v = 0; v < DMA_VARIATIONS; ++v) {
                    ASSERT_EQ(chunk_pixels(original, was[v]), chunk_pixels(imported, now[v]))
                        << "type " << type << " key " << key << " variation " << v;
                }
            }
        }
        // The extra rules sit on the rest sheet rather than on the rule sheets, so they are
        // checked on their own.
        for (size_t e = 0; e < original.dma.extras.size(); ++e) {
            ASSERT_EQ(chunk_pixels(original, original.dma.extras[e]), chunk_pixels(imported, imported.dma.extras[e]))
                << "extra rule " << e;
        }
        // Chunks no rule uses come back too, through the rest sheet.
        std::vector<std::vector<uint8_t>> imported_chunks;
        for (size_t c = 0; c < imported.dpc.chunks.size(); ++c) imported_chunks.push_back(chunk_pixels(imported, c));
        // Each original chunk only needs an equal picture somewhere in the imported list, since
        // unused chunks may come back in another order.
        for (size_t c = 0; c < original.dpc.chunks.size(); ++c) {
            EXPECT_NE(std::find(imported_chunks.begin(), imported_chunks.end(), chunk_pixels(original, c)),
                      imported_chunks.end())
                << "chunk " << c;
        }
        EXPECT_EQ(imported.dpl, original.dpl);
        EXPECT_EQ(imported.dpla, original.dpla);
        // Deduplication may shrink the tile list, but it may grow by at most one tile over the
        // original.
        EXPECT_LE(imported.dpci.tiles.size(), original.dpci.tiles.size() + 1) << "equal tiles are stored once";
    }
}

TEST_F(GrixTest, SheetsAreIndexedOverAllPalettesAndLaidOutByRule) {
    const Tileset t = demo_tileset(1);
    ExplorersGrix grix(t.dma, t.dpc, t.dpci, t.dpl, t.dpla);
    const auto sheets = grix.get_tiles();
    // Three rule sheets, one per variation, plus the rest sheet.
    ASSERT_EQ(sheets.size(), 4u);
    EXPECT_EQ(grix.get_filenames(), (std::vector<std::string>{VAR0_FN, VAR1_FN, VAR2_FN, REST_FN}));
    for (const auto& sheet : sheets) {
        EXPECT_TRUE(sheet.is_indexed());
        // Sheet palette index = palette x 16 + colour, so entry 17 is colour 1 of palette 1, whose
        // red, green and blue sit at bytes 3 to 5 of that palette.
        EXPECT_EQ(sheet.palette()[17], (lximage::Rgba{t.dpl.palettes[1][3], t.dpl.palettes[1][4], t.dpl.palettes[1][5], 255}));
    }
    EXPECT_EQ(sheets[0].width(), RULE_SHEET_WIDTH);
    EXPECT_EQ(sheets[0].height(), RULE_SHEET_HEIGHT);
    // Floor (third block), key 0x15, variation 2.
    const size_t chunk = t.dma.get(DmaType::FLOOR, 0x15)[2];
    const auto expected = t.dpc.single_chunk_to_image(chunk, t.dpci, t.dpl.palettes);
    // Each variation sheet holds the types as blocks of 16 columns side by side, keys running row
    // by row inside a block: key 0x15 = 21 is column 5, row 1 of block 2, so the cell starts at x
    // = 37 chunks, y = 1 chunk.
    const auto cell = sheets[2].crop((2 * 16 + 0x15 % 16) * CHUNK_PX, (0x15 / 16) * CHUNK_PX, CHUNK_PX, CHUNK_PX);
    EXPECT_TRUE(std::equal(cell.data().begin(), cell.data().end(), expected.data().begin()));
    // The rest sheet: the extra rules, then the chunks no rule uses.
    const size_t cells = 48 + grix.rest_chunks().size();
    EXPECT_EQ(sheets[3].height(), static_cast<int>((cells + 15) / 16) * CHUNK_PX);
    const std::string xml = prettify(grix.get_xml());
    // The document records how many unused chunks the rest sheet carries.
    EXPECT_NE(xml.find("chunks=\"" + std::to_string(grix.rest_chunks().size()) + "\""), std::string::npos);
}

TEST_F(GrixTest, EqualTilesMirroredOrNotAndEqualChunksAreStoredOnce) {
    Tileset t;
    Tile asymmetric{};
    // Colours 1 to 15 only, with the top row raised by 8, so the tile differs from each of its
    // mirror images and from the blank tile.
    for (size_t p = 0; p < asymmetric.size(); ++p) asymmetric[p] = static_cast<uint8_t>(1 + p % 7 + (p / 8 == 0 ? 8 : 0));
    // Tile 2 is tile 1 mirrored, so an importer that knows flips needs to keep only one of them.
    t.dpci.tiles = {Tile{}, asymmetric, flipped(asymmetric, true, false)};
    t.dpc.chunks.resize(4);
    for (size_t i = 0; i < 9; ++i) {
        t.dpc.chunks[1][i] = {1, false, false, 3};
        t.dpc.chunks[2][i] = {2, false, false, 3};  // the same tile stored mirrored
        // Same tile as chunk 1 but with the other flip flag set, so it draws a different picture
        // and must stay a separate chunk.
        t.dpc.chunks[3][i] = {1, false, true, 3};
    }
    // Rules cycle through chunks 1, 2 and 3, so each picture appears many times on the sheets yet
    // must come back as a single chunk.
    for (size_t i = 0; i < t.dma.chunk_mappings.size(); ++i) t.dma.chunk_mappings[i] = static_cast<uint16_t>(1 + i % 3);
    export_package(t);
    Tileset imported;
    import_package(imported);
    EXPECT_EQ(imported.dpci.tiles.size(), 2u) << "the blank tile and the one asymmetric tile";
    EXPECT_EQ(imported.dpc.chunks.size(), 4u) << "the blank chunk and three different ones";
    // The blank tile keeps index 0 after import.
    EXPECT_EQ(imported.dpci.tiles[0], Tile{});
}

TEST(GrixTemplate, TheTemplateIsDrawnIntoTheDataFolderAtTheSheetsSize) {
    // The template's size must equal the rule sheets', and its file must hold exactly what
    // draw_template_image draws.
    const auto image = lximage::Image::read_png_file(get_template_file());
    EXPECT_EQ(image.width(), RULE_SHEET_WIDTH);
    EXPECT_EQ(image.height(), RULE_SHEET_HEIGHT);
    EXPECT_EQ(image.to_rgba(), draw_template_image().to_rgba());
    // Key 0x10 (north) of the wall block: the north neighbour in the wall's colour, south dark.
    EXPECT_NE(image.get_rgba(12, 4), image.get_rgba(12, 12)) << "key 0 has no neighbour of its kind";
    // Key 0x10 is column 0, row 1 of the first block, so its cell starts at (0, one chunk down);
    // the offsets 4, 12 and 20 sample the top, middle and bottom of the cell at x = 12.
    const int x = (0x10 % 16) * CHUNK_PX, y = (0x10 / 16) * CHUNK_PX;
    EXPECT_EQ(image.get_rgba(x + 12, y + 4), image.get_rgba(x + 12, y + 12));
    EXPECT_NE(image.get_rgba(x + 12, y + 20), image.get_rgba(x + 12, y + 12));
}

// ---- Refused packages ----------------------------------------------------------------------------

void edit_xml(const fs::path& path, const std::function<void(pugi::xml_document&)>& edit) {
    // A failed load ends only this helper through ASSERT, and the test goes on to report the
    // import result.
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(path.c_str()));
    edit(document);
    std::ofstream(path) << prettify(document);
}

void edit_sheet(const fs::path& path, const std::function<lximage::Image(lximage::Image)>& edit) {
    // Reads the sheet, lets the case change it, and writes it back over the same file.
    edit(lximage::Image::read_png_file(path)).save_png(path);
}

// One way to spoil an exported package; spoil edits the package folder in place.
struct BadPackage {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    const char* says;  // a part of the error's text
};

// Each case exports a good package, spoils one part, and imports into a different tileset; the
// import must throw a UserValueError naming the fault and leave all five models as they were, so
// every check has to come before any write.
TEST_F(GrixTest, ARefusedPackageIsAValueErrorAndChangesNoModel) {
    const std::vector<BadPackage> cases = {
        {"sheet resized",
         [](const fs::path& f) {
             edit_sheet(f / VAR1_FN, [](lximage::Image i) { return i.crop(0, 0, i.width() - 8, i.height()); });
         },
         "must be 1152 x 384"},
        {"RGB sheet", [](const fs::path& f) { edit_sheet(f / VAR0_FN, [](lximage::Image i) { return i.to_rgba(); }); },
         "not an indexed"},
        {"tile mixing palettes",
         [](const fs::path& f) {
             edit_sheet(f / VAR2_FN, [](lximage::Image i) {
                 // (3, 3) and (4, 3) lie in the same 8-pixel tile; index 66 is palette 4 colour 2
                 // and index 83 is palette 5 colour 3.
                 i.set_index(3, 3, 4 * 16 + 2);
                 i.set_index(4, 3, 5 * 16 + 3);
                 return i;
             });
         },
         "mixes colours of palettes"},
        {"palette past twelve",
         [](const fs::path& f) {
             edit_sheet(f / REST_FN, [](lximage::Image i) {
                 // Index 200 is palette 12 (200 / 16), colour 8 (200 % 16).
                 i.set_index(0, 0, 200);
                 return i;
             });
         },
         "uses palette 12"},
        {"too many tiles",
         [](const fs::path& f) {
             edit_sheet(f / VAR0_FN, [](lximage::Image i) {
                 for (int y = 0; y < i.height(); ++y) {
                     for (int x = 0; x < i.width(); ++x) {
                         // Colour indices 1 to 15 from a hash of the coordinates, so nearly every
                         // tile of the sheet differs from every other and their count passes the
                         // limit named in the expected text.
                         uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
                         h = (h ^ (h >> 13)) * 0x5bd1e995u;
                         i.set_index(x, y, static_cast<uint8_t>(1 + (h ^ (h >> 15)) % 15));
                     }
                 }
                 return i;
             });
         },
         "more than 1024 different tiles"},
        {"palettes element removed",
         [](const fs::path& f) {
             edit_xml(f / "tileset.grix.xml",
                      [](pugi::xml_document& d) { d.child("grix").remove_child("palettes"); });
         },
         "no <palettes>"},
        {"animation colour removed",
         [](const fs::path& f) {
             edit_xml(f / "tileset.grix.xml", [](pugi::xml_document& d) {
                 auto animated = d.child("grix").child("animation").child("animated");
                 // Removes the first <color> child of <animated>, which the error text calls
                 // colour 0.
                 animated.remove_child(animated.child("color"));
             });
         },
         "lacks colour 0"},
        {"a parent folder as the rest sheet's name",
         [](const fs::path& f) {
             edit_xml(f / "tileset.grix.xml",
                      [](pugi::xml_document& d) { d.child("grix").child("sheets").child("rest").attribute("file") = "../x.png"; });
         },
         "no plain file name"},
        {"rest sheet deleted", [](const fs::path& f) { fs::remove(f / REST_FN); }, "does not exist"},
        {"rule sheet deleted", [](const fs::path& f) { fs::remove(f / VAR1_FN); }, "does not exist"},
        {"document deleted", [](const fs::path& f) { fs::remove(f / "tileset.grix.xml"); }, "does not exist"},
        {"document malformed", [](const fs::path& f) { std::ofstream(f / "tileset.grix.xml") << "<grix version=\"1\""; },
         "not well-formed"},
        {"sheet not a PNG", [](const fs::path& f) { std::ofstream(f / VAR0_FN) << "no image"; }, "cannot be read"},
    };
    // The target is another tileset, so any model written by a failed import would differ from the
    // copy taken before it.
    const Tileset good = demo_tileset(1);
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.name);
        // Each case starts from a fresh folder, so one case's damage does not carry into the next.
        fs::remove_all(folder);
        fs::create_directories(folder);
        export_package(good);
        bad.spoil(folder);
        Tileset target = demo_tileset(2);
        const Tileset before = target;
        try {
            import_package(target);
            ADD_FAILURE() << "accepted";
        } catch (const UserValueError& error) {
            EXPECT_NE(std::string(error.what()).find(bad.says), std::string::npos) << error.what();
        }
        EXPECT_TRUE(target == before) << "models changed";
    }
}

}  // namespace
}  // namespace lxgrix
