/*
 * Tests the dungeon graphics colour map page against a demo project, with a stub that stands in
 * for the file dialogs and message boxes. The stub and the fixture share one ColvecAsked record. A
 * test sets the answer paths before it clicks export or import, then reads back each error and
 * info box the page raised. SetUp shows the page and installs the stub. Each test then compares
 * the rendered surfaces, turned into images, with the module's colvec model, and checks the
 * project's modified flags and the row's "*" mark.
 */
#include "lanternox/module/dungeon_graphics/widget/colvec_page.h"

#include <gtkmm/combobox.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/support/gtk_test.h"
#include "image/image.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/module/dungeon_graphics/module.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_bin/colvec.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox/support/demo_project_test.h"
#include "lanternox/support/dialog_driver.h"

namespace lanternox {
namespace {

using dungeon_graphics::ColvecInteraction;
using dungeon_graphics::DungeonGraphicsModule;
using dungeon_graphics::LxDungeonGraphicsColvecPage;
namespace fs = std::filesystem;

// Shared between the fixture and the stub: the stub returns the two optional paths unchanged as
// file chooser answers, and it appends every error and info box to the vectors.
struct ColvecAsked {
    std::optional<std::string> export_file;
    std::optional<std::string> import_file;
    // One entry per show_error call, so a test can check the title, the message and how the
    // failure was classified.
    struct Error {
        std::string title;
        std::string text;
        bool users;  // the user's mistake, never offered for a report
    };
    std::vector<Error> errors;
    std::vector<std::string> infos;
};

// Holds the same shared_ptr as the fixture, so records made through the page's interaction are
// visible to the test body.
class StubColvec : public ColvecInteraction {
public:
    explicit StubColvec(std::shared_ptr<ColvecAsked> asked_) : asked(std::move(asked_)) {}
    std::optional<std::string> choose_export_file(const std::string&) override { return asked->export_file; }
    std::optional<std::string> choose_import_file(const std::string&) override { return asked->import_file; }
    // The users flag is worked out from the exception pointer when the error is shown, so tests
    // check the classification without opening a dialog.
    void show_error(std::exception_ptr error, const std::string& text, const std::string& title) override {
        asked->errors.push_back({title, text, is_users_failure(error)});
    }
    void show_info(const std::string& text) override { asked->infos.push_back(text); }

private:
    std::shared_ptr<ColvecAsked> asked;
};

class DungeonColvecPageTest : public test::DemoProjectTest<DungeonGraphicsModule> {
protected:
    DungeonColvecPageTest() : DemoProjectTest("dungeon_graphics") {}
    // The base SetUp loads the project and module first. The assertion checks that row 4 really
    // uses the colour map view before colvec_page dynamic_casts the shown page. A fatal failure
    // here skips the test body.
    void SetUp() override {
        DemoProjectTest::SetUp();
        ASSERT_EQ(colvec_row().entry().view_class->name(), "LxDungeonGraphicsColvecPage");
        show_page<LxDungeonGraphicsColvecPage>(colvec_row(), 1000, 700)
            .set_interaction(std::make_unique<StubColvec>(asked));
    }

    // Child 4 of "Dungeon Graphics" is the "Color Map" entry in the module's tree order.
    ItemTreeEntryRef colvec_row() const { return top_row("Dungeon Graphics").children()[4]; }
    // A reference dynamic_cast throws std::bad_cast rather than returning null if the shown page
    // has another type.
    LxDungeonGraphicsColvecPage& colvec_page() { return dynamic_cast<LxDungeonGraphicsColvecPage&>(*page); }
    // Reads the row's final_label column, where a modified entry's label starts with "*".
    bool colvec_marked() const {
        return Glib::ustring((*colvec_row().iter())[ItemTree::columns().final_label]).raw().starts_with("*");
    }
    static lximage::Image pixels(const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
        return cairo_surface_to_image(surface);
    }
    // The temporary config folder doubles as scratch space for the PNG files written and read
    // here.
    fs::path scratch() const { return temp_config->path(); }

    // Made fresh for each test, so records never leak between tests.
    std::shared_ptr<ColvecAsked> asked = std::make_shared<ColvecAsked>();
};

// Showing the page renders once with both combos on row 0. Column 1 of each combo model holds the
// display text, and there is one weather row per colormap.
TEST_F(DungeonColvecPageTest, OpensOnTheFirstWeatherAndTilesetRenderingOnce) {
    EXPECT_EQ(colvec_page().render_count(), 1u);
    EXPECT_EQ(colvec_page().weather_choice().get_active_row_number(), 0);
    EXPECT_EQ(colvec_page().tileset_choice().get_active_row_number(), 0);
    const auto names = project->get_string_provider()->get_all(StringType::WEATHER_NAMES);
    auto weathers = colvec_page().weather_choice().get_model();
    ASSERT_EQ(weathers->children().size(), module->get_colvec()->nb_colormaps());
    Glib::ustring second;
    weathers->children()[1].get_value(1, second);
    EXPECT_EQ(second.raw(), names[1]);
    auto tilesets = colvec_page().tileset_choice().get_model();
    ASSERT_EQ(tilesets->children().size(), 170u);
    Glib::ustring last;
    tilesets->children()[169].get_value(1, last);
    EXPECT_EQ(last.raw(), "Tileset 169");

    // The map, 16 times its size; entry 17 is the block at (16, 16).
    const auto map = pixels(colvec_page().colormap_surface());
    EXPECT_EQ(map.width(), 256);
    // Pixel (31, 31) falls in block (1, 1) because each entry is drawn 16 pixels wide, and a
    // 16-entry row gives the 256-pixel width.
    EXPECT_EQ(map.get_rgba(16 + 15, 16 + 15), module->get_colvec()->to_image(0).get_rgba(1, 1));
    // The preview: the first rule sheet recoloured by the map (the first weather's is the identity).
    const auto preview = pixels(colvec_page().preview_surface());
    EXPECT_EQ(preview.width(), 1152);
    EXPECT_EQ(preview.height(), 384);
}

// Each combo change renders exactly once more: a tileset change leaves the map image byte-for-byte
// equal, and a weather change alters both images.
TEST_F(DungeonColvecPageTest, AnotherTilesetChangesOnlyThePreviewAnotherWeatherBoth) {
    const auto map0 = pixels(colvec_page().colormap_surface());
    const auto preview0 = pixels(colvec_page().preview_surface());
    colvec_page().tileset_choice().set_active(1);
    EXPECT_EQ(colvec_page().render_count(), 2u);
    EXPECT_EQ(pixels(colvec_page().colormap_surface()), map0);
    const auto preview1 = pixels(colvec_page().preview_surface());
    EXPECT_NE(preview1, preview0);

    colvec_page().weather_choice().set_active(1);
    EXPECT_EQ(colvec_page().render_count(), 3u);
    EXPECT_NE(pixels(colvec_page().colormap_surface()), map0);
    const auto recoloured = pixels(colvec_page().preview_surface());
    EXPECT_NE(recoloured, preview1);
    // Every component went through the second map.
    const auto colvec = module->get_colvec();
    // Pixel (30, 30) was drawn through the first weather's identity map, so pushing its colour
    // through map 1 must give the recoloured pixel, with alpha kept at 255.
    const auto was = preview1.get_rgba(30, 30);
    const auto mapped = colvec->apply_colormap(1, {was.r, was.g, was.b});
    EXPECT_EQ(recoloured.get_rgba(30, 30), (lximage::Rgba{mapped[0], mapped[1], mapped[2], 255}));
    // Only changing the selections never marks the dungeon container as modified.
    EXPECT_FALSE(project->is_modified(lanternox_files::DUNGEON_BIN_PATH));
}

TEST_F(DungeonColvecPageTest, ExportSavesTheMapAtItsOwnSize) {
    colvec_page().weather_choice().set_active(2);
    // The answer has no extension, yet the file is read back as weather.png.
    asked->export_file = (scratch() / "weather").string();
    colvec_page().on_export_clicked();
    const auto saved = lximage::Image::read_png_file(scratch() / "weather.png");
    EXPECT_EQ(saved.width(), 16);
    EXPECT_EQ(saved.height(), 16);
    EXPECT_EQ(saved.to_rgba(), module->get_colvec()->to_image(2));

    // An empty answer acts as a cancelled dialog: no error box and no modification.
    asked->export_file.reset();
    colvec_page().on_export_clicked();
    EXPECT_FALSE(project->is_modified(lanternox_files::DUNGEON_BIN_PATH));
    EXPECT_TRUE(asked->errors.empty());

    // A file that cannot be written (a missing folder) shows the error box as the user's mistake.
    asked->export_file = (scratch() / "no-such-folder" / "weather.png").string();
    colvec_page().on_export_clicked();
    ASSERT_EQ(asked->errors.size(), 1u);
    EXPECT_EQ(asked->errors[0].title, "Error exporting colormap.");
    // The error text names the failing path.
    EXPECT_NE(asked->errors[0].text.find("no-such-folder"), std::string::npos) << asked->errors[0].text;
    EXPECT_TRUE(asked->errors[0].users);
}

// Each refused image must leave the model equal to the copy taken before, keep the file and the
// row unmarked, and raise exactly one user-caused import error. The page still renders once more,
// even after a failed import.
TEST_F(DungeonColvecPageTest, ImportTakesOnlyAMapSizedRgbImage) {
    colvec_page().weather_choice().set_active(1);
    // Copied by value, so later comparisons see the model as it was before any import.
    const auto before = *module->get_colvec();
    struct Case {
        const char* name;
        lximage::Image image;
    };
    const Case refused[] = {
        {"wrong size", lximage::Image::new_rgba(16, 32, {9, 9, 9, 255})},
        {"indexed", lximage::Image::new_indexed(16, 16, {{9, 9, 9, 255}})},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // Cleared per case so the size check counts only this case's error; the render count is
        // taken before the import.
        asked->errors.clear();
        const size_t renders = colvec_page().render_count();
        c.image.save_png(scratch() / "map.png");
        asked->import_file = (scratch() / "map.png").string();
        colvec_page().on_import_clicked();
        ASSERT_EQ(asked->errors.size(), 1u);
        EXPECT_EQ(asked->errors[0].title, "Error importing colormap.");
        EXPECT_TRUE(asked->errors[0].users);
        EXPECT_EQ(*module->get_colvec(), before);
        EXPECT_FALSE(project->is_modified(lanternox_files::DUNGEON_BIN_PATH));
        EXPECT_FALSE(colvec_marked());
        EXPECT_EQ(colvec_page().render_count(), renders + 1) << "rendered again";
    }

    // A uniform 16x16 RGBA image is accepted. It replaces only the active weather's map 1, leaves
    // map 0 untouched, and marks both the container and the row. Every input colour now maps to
    // (40, 50, 60), so the preview pixel takes that colour.
    auto grey = lximage::Image::new_rgba(16, 16, {40, 50, 60, 255});
    grey.save_png(scratch() / "grey.png");
    asked->import_file = (scratch() / "grey.png").string();
    asked->errors.clear();
    colvec_page().on_import_clicked();
    EXPECT_TRUE(asked->errors.empty());
    EXPECT_EQ(module->get_colvec()->to_image(1), grey);
    EXPECT_EQ(module->get_colvec()->colormaps[0], before.colormaps[0]);
    EXPECT_TRUE(project->is_modified(lanternox_files::DUNGEON_BIN_PATH));
    EXPECT_TRUE(colvec_marked());
    EXPECT_EQ(pixels(colvec_page().preview_surface()).get_rgba(30, 30), (lximage::Rgba{40, 50, 60, 255}));

    // The info button goes through show_info rather than a real dialog.
    colvec_page().on_info_clicked();
    ASSERT_EQ(asked->infos.size(), 1u);
    EXPECT_TRUE(asked->infos[0].starts_with("This colormap defines color palette transformations"));
}

}  // namespace
}  // namespace lanternox
