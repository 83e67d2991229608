// The chunk editor and the palette editor, run modally and driven through their widgets.
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/colorbutton.h>
#include <gtkmm/combobox.h>
#include <gtkmm/grid.h>
#include <gtkmm/iconview.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/notebook.h>
#include <gtkmm/switch.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lanternox/support/gtk_test.h"
#include "lanternox/module/tiled_img/widget/chunk_editor_dialog.h"
#include "lanternox/module/tiled_img/widget/palette_editor_dialog.h"
#include "lanternox/support/modal_steps.h"
#include "lanternox/support/widget_lookup.h"
#include "support/main_loop_marks.h"

namespace lanternox {
namespace {

using lanternox_files::Palette;
using lanternox_files::TilemapEntry;
using test::find_child;
using test::ModalSteps;
using tiled_img::AbstractTileGraphicsProvider;
using tiled_img::AbstractTilePalettesProvider;
using tiled_img::LxChunkEditorDialog;
using tiled_img::LxPaletteEditorDialog;

// Every widget of type W below `widget`, in tree order.
template <typename W>
void collect(Gtk::Widget& widget, std::vector<W*>& found) {
    // The widget itself is checked before its children, so `widget` is included when it matches
    // and results come out depth first in child order; non-container widgets end the recursion.
    if (auto* w = dynamic_cast<W*>(&widget)) found.push_back(w);
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) collect(*child, found);
    }
}
template <typename W>
std::vector<W*> all_of(Gtk::Widget& widget) {
    // Collects into a fresh vector, so repeated calls never carry over earlier results.
    std::vector<W*> found;
    collect(widget, found);
    return found;
}

// Colour c of palette p: distinct for every palette and colour. Palette 1 animates: in frame a its
// colours are shifted by 40 x (a + 1).
Palette make_palette(int p, int colours = 16, int shift = 0) {
    // Each colour takes three bytes, red, green, blue: red is p × 50 + shift, green c × 15, blue
    // 200 − c × 10, each cut to a byte by the cast. Colour 6 of palette 0 is (0, 90, 140); with
    // shift 80, palette 1's red is 50 + 80 = 130. Green and blue depend only on c, so palettes
    // differ in red alone.
    Palette palette;
    for (int c = 0; c < colours; ++c) {
        palette.push_back(static_cast<uint8_t>(p * 50 + shift));
        palette.push_back(static_cast<uint8_t>(c * 15));
        palette.push_back(static_cast<uint8_t>(200 - c * 10));
    }
    return palette;
}

class FakePalettes : public AbstractTilePalettesProvider {
public:
    // Four 16-colour palettes, numbered 0 to 3, with no animation applied.
    std::vector<Palette> get() override {
        std::vector<Palette> palettes;
        for (int p = 0; p < 4; ++p) palettes.push_back(make_palette(p));
        return palettes;
    }
    // Only palette 1 has animation frames, and animation_length gives two of them.
    bool is_palette_affected_by_animation(size_t pal_idx) override { return pal_idx == 1; }
    size_t animation_length() override { return 2; }
    std::vector<Palette> apply_palette_animations(size_t frame) override {
        auto palettes = get();
        // Palette frame f replaces palette 1 with shift 40 × (f + 1), so red is 90 in frame 0 and
        // 130 in frame 1; palettes 0, 2 and 3 stay as get returns them.
        palettes[1] = make_palette(1, 16, 40 * static_cast<int>(frame + 1));
        return palettes;
    }
    size_t number_of_palettes() override { return 4; }
};

// Tile t uses colour (t mod 15) + 1 everywhere; one image of all palettes laid end to end.
class FakeStaticTiles : public AbstractTileGraphicsProvider {
public:
    // Tiles are stacked vertically, 8 × 8 each, so pixel row y belongs to tile y / 8. The colour
    // table joins all palettes at 16 colours each, so the index adds pal_idx × 16: tile 5 in
    // palette 1 is index 16 + 6 = 22, colour 6 of palette 1. A single image is returned, meaning
    // one tile frame.
    std::vector<lximage::Image> get_image(const std::vector<Palette>& palettes, size_t pal_idx) override {
        auto image = lximage::Image::new_indexed(8, 8 * static_cast<int>(count()),
                                                 lanternox_files::joined_colour_table(palettes));
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < 8; ++x) image.set_index(x, y, static_cast<uint8_t>(pal_idx * 16 + (y / 8) % 15 + 1));
        }
        return {image};
    }
    size_t count() override { return 20; }
};

// `frames` frames of `tiles` tiles; tile t of frame f uses colour (t + f) mod 15 + 1 of the palette.
class FakeAnimatedTiles : public AbstractTileGraphicsProvider {
public:
    FakeAnimatedTiles(size_t tiles_, int frames_) : tiles(tiles_), frames(frames_) {}
    // One image per tile frame, each indexed into the chosen palette's own colour table, so
    // indices are colour numbers 1 to 15 with no palette offset; at() throws for a palette index
    // past the list. Tile 1 in frame 2 uses (1 + 2) mod 15 + 1 = 4.
    std::vector<lximage::Image> get_image(const std::vector<Palette>& palettes, size_t pal_idx) override {
        std::vector<lximage::Image> images;
        for (int f = 0; f < frames; ++f) {
            auto image = lximage::Image::new_indexed(8, 8 * static_cast<int>(tiles),
                                                     lanternox_files::palette_colour_table(palettes.at(pal_idx)));
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < 8; ++x) image.set_index(x, y, static_cast<uint8_t>((y / 8 + f) % 15 + 1));
            }
            images.push_back(image);
        }
        return images;
    }
    size_t count() override { return tiles; }

private:
    size_t tiles;
    int frames;
};

// The colour of a surface's top-left pixel as red, green, blue (the surfaces are opaque).
std::vector<int> top_left(const tiled_img::AnimationContext::Surface& surface) {
    // Pending drawing is flushed before the raw bytes are read. The first pixel is read as one
    // 32-bit word; bits 16–23, 8–15 and 0–7 are taken as red, green and blue, and the top byte is
    // dropped.
    surface->flush();
    uint32_t word = 0;
    std::memcpy(&word, surface->get_data(), sizeof word);
    return {static_cast<int>((word >> 16) & 0xff), static_cast<int>((word >> 8) & 0xff), static_cast<int>(word & 0xff)};
}
std::vector<int> colour_of(const Palette& palette, int colour) {
    // Colour n occupies bytes 3n to 3n + 2: colour 6 of palette 0 reads bytes 18 to 20, giving (0,
    // 90, 140).
    return {palette[colour * 3], palette[colour * 3 + 1], palette[colour * 3 + 2]};
}

void select_row(Gtk::IconView& view, int row) {
    // A one-index path names a top-level row of the view's model. The main loop is drained so the
    // dialog's selection handlers have run before the caller checks their effects.
    Gtk::TreeModel::Path path;
    path.push_back(row);
    view.select_path(path);
    lxtest::drain_main_loop();
}
std::vector<int> column0(Gtk::IconView& view) {
    std::vector<int> values;
    // Reads the int in model column 0 of every row, in model order; the dialog's views are
    // expected to keep an int there.
    for (const auto& row : view.get_model()->children()) {
        int value = 0;
        row.get_value(0, value);
        values.push_back(value);
    }
    return values;
}
std::optional<int> selected(Gtk::IconView& view) {
    // An empty selection gives nullopt; otherwise only the first selected item's column 0 value is
    // reported.
    const auto items = view.get_selected_items();
    if (items.empty()) return std::nullopt;
    int value = 0;
    view.get_model()->get_iter(items.front())->get_value(0, value);
    return value;
}

class TiledImgDialogsTest : public test::GtkTest {
protected:
    static void SetUpTestSuite() {
        // Runs the base suite set-up first, then registers gtkmm's internal wrappers once for the
        // whole suite.
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }

    // Must equal FakeStaticTiles::count(), since the animated tile numbers expected below start
    // right after it.
    static constexpr size_t STATIC_TILES = 20;
    FakeStaticTiles static_tiles;
    FakePalettes palettes;
    // Slots 2 and 4 hold animated sets of 3 tiles (2 frames) and 4 tiles (3 frames); 1 and 3 are empty.
    LxChunkEditorDialog::AnimatedSets animated() {
        // Builds new providers on every call, so each dialog gets its own; array index 0 is slot
        // 1.
        return std::array<std::shared_ptr<AbstractTileGraphicsProvider>, 4>{
            nullptr, std::make_shared<FakeAnimatedTiles>(3, 2), nullptr, std::make_shared<FakeAnimatedTiles>(4, 3)};
    }
    static std::vector<TilemapEntry> three_chunks() {
        // 27 entries make three chunks of nine. Entry i shows tile i mod 20, flips horizontally
        // when i is even, never vertically, and uses palette i mod 4: entry 21 is tile 1, no
        // flips, palette 1.
        std::vector<TilemapEntry> entries;
        for (int i = 0; i < 27; ++i) {
            entries.push_back(TilemapEntry{static_cast<uint16_t>(i % STATIC_TILES), i % 2 == 0, false,
                                           static_cast<uint8_t>(i % 4)});
        }
        return entries;
    }
};

TEST_F(TiledImgDialogsTest, ChunkEditorNumbersAnimatedTilesAfterStaticOnesAndColoursEveryFrame) {
    // Slot 2's three tiles take numbers 20 to 22 and slot 4's four tiles take 23 to 26.
    auto dialog = LxChunkEditorDialog::create(nullptr, three_chunks(), static_tiles, palettes, 10, animated(), 4);
    // Empty slots take no numbers.
    const std::vector<std::optional<size_t>> starts = {std::nullopt, STATIC_TILES, std::nullopt, STATIC_TILES + 3};
    EXPECT_EQ(dialog->get_bpa_starts(), starts);
    const auto& surfaces = dialog->get_tile_surfaces();
    ASSERT_EQ(surfaces.size(), 4u);
    // Surfaces are indexed by palette, then tile number, then palette frame, then tile frame; each
    // palette lists 20 + 3 + 4 = 27 tiles.
    ASSERT_EQ(surfaces[0].size(), STATIC_TILES + 3 + 4);
    // Static tile 5: one frame in palette 0, two palette frames in the animated palette 1.
    ASSERT_EQ(surfaces[0][5].size(), 1u);
    ASSERT_EQ(surfaces[0][5][0].size(), 1u);
    // Tile 5 has colour (5 mod 15) + 1 = 6.
    EXPECT_EQ(top_left(surfaces[0][5][0][0]), colour_of(make_palette(0), 6));
    ASSERT_EQ(surfaces[1][5].size(), 2u);
    // Palette frame 1 of palette 1 is the one shifted by 80; tile frame 0 is the only one a static
    // tile has.
    EXPECT_EQ(top_left(surfaces[1][5][1][0]), colour_of(palettes.apply_palette_animations(1)[1], 6));
    // The second tile of the set in slot 4, in every tile frame, palette frames applied too.
    const auto& animated_tile = surfaces[1][STATIC_TILES + 3 + 1];
    ASSERT_EQ(animated_tile.size(), 2u);
    ASSERT_EQ(animated_tile[0].size(), 3u);
    // Tile frame 2 of tile 1 in its set gives (1 + 2) mod 15 + 1 = 4, checked through each palette
    // frame of palette 1.
    EXPECT_EQ(top_left(animated_tile[0][2]), colour_of(palettes.apply_palette_animations(0)[1], 1 + 2 + 1));
    EXPECT_EQ(top_left(animated_tile[1][2]), colour_of(palettes.apply_palette_animations(1)[1], 1 + 2 + 1));
}

TEST_F(TiledImgDialogsTest, ChunkEditorEditsCopiesOfTheEntries) {
    auto incoming = three_chunks();
    // Tile 25 is slot 4's start 23 plus 2; the entry flips vertically and uses palette 1.
    incoming[5] = TilemapEntry{static_cast<uint16_t>(STATIC_TILES + 3 + 2), false, true, 1};  // slot 4, tile 2
    // Kept to show, after the dialog closes, that the caller's vector was not changed.
    const auto before = incoming;
    auto dialog = LxChunkEditorDialog::create(nullptr, incoming, static_tiles, palettes, 10, animated(), 4);
    auto& chunks = *find_child<Gtk::IconView>(*dialog, "icon_view_chunk");
    auto& cells = *find_child<Gtk::IconView>(*dialog, "icon_view_tiles_in_chunk");
    auto& statics = *find_child<Gtk::IconView>(*dialog, "icon_view_static_tiles");
    std::vector<std::string> empty_slot_texts;
    // The single step fires only when the chunk editor itself is shown; its body runs while
    // show_dialog waits, and ends that wait with an OK response.
    ModalSteps steps({{[&dialog](Gtk::Window& shown) { return &shown == dialog.get(); },
                       [&](Gtk::Window&) {
                           // Chunk rows hold the index of each chunk's first entry; cell rows hold
                           // the entry indices of the selected chunk, here chunk 0.
                           EXPECT_EQ(column0(chunks), (std::vector<int>{0, 9, 18}));
                           EXPECT_EQ(column0(cells), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
                           for (auto* label : all_of<Gtk::Label>(*dialog)) {
                               // Only labels that begin with the empty-slot text are recorded, so
                               // empty slots can be counted after the dialog closes.
                               if (label->get_text().find("BPA slot is empty.") == 0) {
                                   empty_slot_texts.push_back(label->get_text());
                               }
                           }
                           // An empty slot gets a label instead of a view, so no view is named
                           // after slot 1.
                           EXPECT_EQ(find_child<Gtk::IconView>(*dialog, "icon_view_animated_tiles1"), nullptr);
                           auto* slot4 = find_child<Gtk::IconView>(*dialog, "icon_view_animated_tiles4");
                           EXPECT_EQ(column0(*slot4), (std::vector<int>{23, 24, 25, 26}));

                           // A cell showing an animated tile selects it in its set's view only.
                           select_row(cells, 5);
                           EXPECT_EQ(selected(*slot4), 25);
                           EXPECT_EQ(selected(statics), std::nullopt);
                           EXPECT_TRUE(find_child<Gtk::Switch>(*dialog, "flip_y")->get_active());
                           EXPECT_EQ(find_child<Gtk::ComboBox>(*dialog, "combo_box_palettes")->get_active_row_number(), 1);

                           // Picker palette 3, then tile 12 for cell 1.
                           find_child<Gtk::ComboBox>(*dialog, "combo_box_palettes_preview")->set_active(3);
                           // Cell 1 is entry 1: tile 1, no flips, palette 1.
                           select_row(cells, 1);
                           EXPECT_EQ(selected(statics), 1);
                           // Picking a static tile writes it into the selected cell with preview
                           // palette 3, and the palette combo and tile label follow.
                           select_row(statics, 12);
                           EXPECT_EQ(dialog->get_edited_mappings()[1], (TilemapEntry{12, false, false, 3}));
                           EXPECT_EQ(find_child<Gtk::ComboBox>(*dialog, "combo_box_palettes")->get_active_row_number(), 3);
                           EXPECT_EQ(find_child<Gtk::Label>(*dialog, "tile_number_label")->get_text(), "12");
                           // The flip switch writes straight into the edited copy.
                           find_child<Gtk::Switch>(*dialog, "flip_x")->set_active(true);
                           EXPECT_TRUE(dialog->get_edited_mappings()[1].flip_x);

                           // A new chunk appends nine default entries, 27 to 35, and its row holds
                           // 27.
                           find_child<Gtk::Button>(*dialog, "add_chunk")->clicked();
                           EXPECT_EQ(column0(chunks), (std::vector<int>{0, 9, 18, 27}));
                           select_row(chunks, 3);
                           EXPECT_EQ(column0(cells), (std::vector<int>{27, 28, 29, 30, 31, 32, 33, 34, 35}));
                           EXPECT_EQ(dialog->get_current_tile_id(), 27u);
                           dialog->response(Gtk::RESPONSE_OK);
                           return true;
                       }}});
    const auto result = dialog->show_dialog();
    // Confirms the step matched and ran.
    EXPECT_EQ(steps.steps_done(), 1u);
    // Slots 1 and 3 are empty, so the text appears twice.
    EXPECT_EQ(empty_slot_texts, (std::vector<std::string>(
                                    2, "BPA slot is empty.\n\nGo to Tiles > Animated Tiles to\nmanage animated tiles.")));
    ASSERT_TRUE(result);
    // The 27 original entries plus the nine of the new chunk.
    ASSERT_EQ(result->size(), 36u);
    EXPECT_EQ((*result)[1], (TilemapEntry{12, true, false, 3}));
    // The added entries stay default since none of their cells was edited.
    for (size_t i = 27; i < 36; ++i) EXPECT_EQ((*result)[i], TilemapEntry{}) << i;
    // The dialog worked on its own copy.
    EXPECT_EQ(incoming, before);
}

TEST_F(TiledImgDialogsTest, ChunkEditorWithoutAnimatedSetsCancelledReturnsNothing) {
    // Built without animated sets, so there are no BPA starts.
    auto dialog = LxChunkEditorDialog::create(nullptr, three_chunks(), static_tiles, palettes, 0);
    EXPECT_TRUE(dialog->get_bpa_starts().empty());
    ModalSteps steps({{[&dialog](Gtk::Window& shown) { return &shown == dialog.get(); },
                       [&](Gtk::Window&) {
                           // No animated views at all.
                           EXPECT_EQ(find_child<Gtk::Box>(*dialog, "bpas"), nullptr);
                           // A selection change happens before the cancel, which must still give
                           // no result.
                           select_row(*find_child<Gtk::IconView>(*dialog, "icon_view_static_tiles"), 7);
                           dialog->response(Gtk::RESPONSE_CANCEL);
                           return true;
                       }}});
    // Cancelling returns no entries at all, not the unchanged list.
    EXPECT_EQ(dialog->show_dialog(), std::nullopt);
    EXPECT_EQ(steps.steps_done(), 1u);
}

// The grid cell (column, row) of every colour box of the current page, in colour order, with its
// label.
std::vector<std::pair<std::pair<int, int>, std::string>> colour_layout(LxPaletteEditorDialog& dialog) {
    // Only the notebook's current page is inspected.
    auto& book = dialog.get_notebook();
    auto grids = all_of<Gtk::Grid>(*book.get_nth_page(book.get_current_page()));
    std::vector<std::pair<std::pair<int, int>, std::string>> layout;
    // Anything other than exactly one grid on the page gives an empty layout, which the size
    // checks in the test then catch.
    if (grids.size() != 1) return layout;
    // Keyed by (row, column) so the map iterates row by row, left to right, which is colour order
    // when colours fill rows in turn.
    std::map<std::pair<int, int>, std::string> cells;
    for (Gtk::Widget* child : grids.front()->get_children()) {
        int left = 0;
        int top = 0;
        // Grid positions are GTK child properties, read through the C container call; the argument
        // list ends with nullptr.
        gtk_container_child_get(GTK_CONTAINER(grids.front()->gobj()), child->gobj(), "left-attach", &left,
                                "top-attach", &top, nullptr);
        // The first label inside the cell is taken as its text.
        cells[{top, left}] = all_of<Gtk::Label>(*child).front()->get_text();
    }
    // Swaps each key back to (column, row): colour 9 at row 1, column 1 gives ((1, 1), "Color 9").
    for (const auto& [row_column, label] : cells) layout.push_back({{row_column.second, row_column.first}, label});
    return layout;
}
// The colour buttons of the current page, in colour order (by their labels).
std::vector<Gtk::ColorButton*> colour_buttons(LxPaletteEditorDialog& dialog) {
    auto& book = dialog.get_notebook();
    std::map<int, Gtk::ColorButton*> by_colour;
    // Every box on the current page is examined, outer ones included.
    for (auto* box : all_of<Gtk::Box>(*book.get_nth_page(book.get_current_page()))) {
        auto labels = all_of<Gtk::Label>(*box);
        auto buttons = all_of<Gtk::ColorButton>(*box);
        // Only boxes holding exactly one label and one colour button count, which skips boxes
        // wrapping several colours.
        if (labels.size() != 1 || buttons.size() != 1) continue;
        // The number after the "Color " prefix is the map key: "Color 10" gives 10, so it sorts
        // after 9 by value rather than as text.
        by_colour[std::stoi(labels.front()->get_text().substr(std::string("Color ").size()))] = buttons.front();
    }
    std::vector<Gtk::ColorButton*> ordered;
    for (const auto& [colour, button] : by_colour) ordered.push_back(button);
    return ordered;
}

TEST_F(TiledImgDialogsTest, PaletteEditorLaysColoursOutEightToARowAndKeepsUnchangedColours) {
    // Tab "0" has 16 colours and tab "F1" only 15.
    auto dialog = LxPaletteEditorDialog::create(nullptr, {{"0", make_palette(0)}, {"F1", make_palette(1, 15)}});
    std::vector<std::pair<std::pair<int, int>, std::string>> sixteen;
    std::vector<std::pair<std::pair<int, int>, std::string>> fifteen;
    ModalSteps steps({{[&dialog](Gtk::Window& shown) { return &shown == dialog.get(); },
                       [&](Gtk::Window&) {
                           sixteen = colour_layout(*dialog);
                           auto buttons = colour_buttons(*dialog);
                           // Colour 0 can't be edited; colour 1 can.
                           EXPECT_FALSE(buttons.at(0)->get_sensitive());
                           EXPECT_TRUE(buttons.at(1)->get_sensitive());
                           // Colour 3 handed back by the colour editor, through its HSV round trip.
                           const Gdk::RGBA shown = buttons.at(3)->get_rgba();
                           double h = 0, s = 0, v = 0, r = 0, g = 0, b = 0;
                           gtk_rgb_to_hsv(shown.get_red(), shown.get_green(), shown.get_blue(), &h, &s, &v);
                           // The shown colour goes through GTK's RGB to HSV conversion and back
                           // before being set; the result check below expects colour 3 unchanged
                           // in the palette.
                           gtk_hsv_to_rgb(h, s, v, &r, &g, &b);
                           Gdk::RGBA back;
                           back.set_rgba(r, g, b);
                           buttons.at(3)->set_rgba(back);
                           g_signal_emit_by_name(buttons.at(3)->gobj(), "color-set");
                           // A new colour is stored truncated.
                           Gdk::RGBA chosen;
                           chosen.set_rgba(0.5, 0.25, 1.0);
                           buttons.at(4)->set_rgba(chosen);
                           // set_rgba does not emit "color-set", so it is emitted here as a user's
                           // pick would.
                           g_signal_emit_by_name(buttons.at(4)->gobj(), "color-set");

                           // Page 1 is the 15-colour palette.
                           dialog->get_notebook().set_current_page(1);
                           lxtest::drain_main_loop();
                           fifteen = colour_layout(*dialog);
                           // With the default creation options the make-unique box is visible and
                           // the add and remove buttons are hidden.
                           EXPECT_TRUE(find_child<Gtk::Box>(*dialog, "make_unique_box")->get_visible());
                           EXPECT_FALSE(find_child<Gtk::Box>(*dialog, "add_remove_btns")->get_visible());
                           dialog->response(Gtk::RESPONSE_OK);
                           return true;
                       }}});
    const auto result = dialog->show_dialog();
    ASSERT_EQ(steps.steps_done(), 1u);
    ASSERT_EQ(sixteen.size(), 16u);
    ASSERT_EQ(fifteen.size(), 15u);
    for (int i = 0; i < 16; ++i) {
        // Colour i sits at column i mod 8, row i / 8: colour 11 is at (3, 1).
        EXPECT_EQ(sixteen[static_cast<size_t>(i)].first, std::make_pair(i % 8, i / 8)) << i;
        EXPECT_EQ(sixteen[static_cast<size_t>(i)].second, "Color " + std::to_string(i));
    }
    // The fifteenth colour, colour 14, is at column 6 of row 1.
    EXPECT_EQ(fifteen.back().first, std::make_pair(6, 1));
    ASSERT_TRUE(result);
    auto expected = make_palette(0);
    // Colour 4 takes bytes 12 to 14; 0.5 × 255 = 127.5 and 0.25 × 255 = 63.75 are stored as 127
    // and 63, and 1.0 as 255.
    expected[12] = 127;
    expected[13] = 63;
    expected[14] = 255;
    // Every other byte, colour 3 included, matches the input.
    EXPECT_EQ(result->at(0), expected);
    EXPECT_EQ(result->at(1), make_palette(1, 15));
}

TEST_F(TiledImgDialogsTest, PaletteEditorAddsFromTheKeyboardToo) {
    LxPaletteEditorDialog::NamedPalettes tabs;
    for (int p = 0; p < 2; ++p) tabs.emplace_back("F" + std::to_string(p + 1), make_palette(p, 15));
    // The three flags passed here differ from the defaults used in the first palette test.
    auto dialog = LxPaletteEditorDialog::create(nullptr, tabs, false, true, false);
    std::vector<std::string> after_adding;
    ModalSteps steps({{[&dialog](Gtk::Window& shown) { return &shown == dialog.get(); },
                       [&](Gtk::Window&) {
                           dialog->get_notebook().set_current_page(0);
                           lxtest::drain_main_loop();
                           // Activation without a mouse event, as Enter or Space give it.
                           find_child<Gtk::Button>(*dialog, "palette_add")->clicked();
                           lxtest::drain_main_loop();
                           // Read while the dialog is still open.
                           after_adding = dialog->get_tab_keys();
                           dialog->response(Gtk::RESPONSE_CANCEL);
                           return true;
                       }}});
    dialog->show_dialog();
    ASSERT_EQ(steps.steps_done(), 1u);
    // With no modifier the new tab "*" goes right after the current page 0.
    EXPECT_EQ(after_adding, (std::vector<std::string>{"F1", "*", "F2"}));
}

TEST_F(TiledImgDialogsTest, PaletteEditorAddsBeforeWithCtrlAfterWithoutAndKeepsTheLastPalette) {
    LxPaletteEditorDialog::NamedPalettes tabs;
    for (int p = 0; p < 4; ++p) tabs.emplace_back("F" + std::to_string(p + 1), make_palette(p, 15));
    auto dialog = LxPaletteEditorDialog::create(nullptr, tabs, false, true, false);
    // Delivers a synthetic left-button release to the add button, with or without the Control
    // mask, then drains the main loop.
    const auto release_on_add = [&dialog](bool ctrl) {
        auto* add = find_child<Gtk::Button>(*dialog, "palette_add");
        GdkEvent* event = gdk_event_new(GDK_BUTTON_RELEASE);
        // gdk_event_free releases the event's reference to its window, so one is taken here for
        // it.
        event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(add->gobj()))));
        event->button.button = 1;
        event->button.state = ctrl ? GDK_CONTROL_MASK : 0;
        event->button.send_event = TRUE;
        gtk_widget_event(GTK_WIDGET(add->gobj()), event);
        gdk_event_free(event);
        lxtest::drain_main_loop();
    };
    std::vector<std::string> after_adding;
    std::vector<Palette> palettes_after_adding;
    std::vector<int> shown_after_removal;
    std::string message;
    ModalSteps steps(
        {{[&dialog](Gtk::Window& shown) { return &shown == dialog.get(); },
          [&](Gtk::Window&) {
              // With these flags the make-unique box is hidden.
              EXPECT_FALSE(find_child<Gtk::Box>(*dialog, "make_unique_box")->get_visible());
              dialog->get_notebook().set_current_page(2);
              lxtest::drain_main_loop();
              // Control inserts before the current page: current is 2, so the new tab takes index
              // 2 and stays current.
              release_on_add(true);  // before the third: at 2
              EXPECT_EQ(dialog->get_notebook().get_current_page(), 2);
              // Without Control the tab goes after the current page, landing at 3.
              release_on_add(false);  // after the new one: at 3
              after_adding = dialog->get_tab_keys();
              // Both new palettes copy the palette shown when adding: the first copies F3, the
              // second copies that copy.
              palettes_after_adding = dialog->get_palettes();
              // Removing the rightmost shows the new rightmost, built from its own colours.
              dialog->get_notebook().set_current_page(5);
              lxtest::drain_main_loop();
              find_child<Gtk::Button>(*dialog, "palette_remove")->clicked();
              lxtest::drain_main_loop();
              // F3, now at index 4, becomes the current page.
              EXPECT_EQ(dialog->get_notebook().get_current_page(), 4);
              // Colour 2 of the page now shown, scaled back to bytes with rounding.
              const Gdk::RGBA second = colour_buttons(*dialog).at(2)->get_rgba();
              shown_after_removal = {static_cast<int>(std::lround(second.get_red() * 255)),
                                     static_cast<int>(std::lround(second.get_green() * 255)),
                                     static_cast<int>(std::lround(second.get_blue() * 255))};
              while (dialog->get_notebook().get_n_pages() > 1) dialog->remove_palette();
              // The last one stays, with a message (run from the main loop: it is modal too).
              Glib::signal_idle().connect_once([&dialog] { dialog->remove_palette(); });
              return true;
          }},
         {[](Gtk::Window& shown) { return dynamic_cast<Gtk::MessageDialog*>(&shown) != nullptr; },
          [&](Gtk::Window& shown) {
              // Any message dialog matches; its text is kept and it is closed with OK.
              message = dynamic_cast<Gtk::MessageDialog&>(shown).property_text().get_value();
              dynamic_cast<Gtk::Dialog&>(shown).response(Gtk::RESPONSE_OK);
              return true;
          }},
         test::answer(*dialog, Gtk::RESPONSE_OK)});
    const auto result = dialog->show_dialog();
    // All three steps ran in order.
    ASSERT_EQ(steps.steps_done(), 3u);
    EXPECT_EQ(after_adding, (std::vector<std::string>{"F1", "F2", "*", "*", "F3", "F4"}));
    ASSERT_EQ(palettes_after_adding.size(), 6u);
    EXPECT_EQ(palettes_after_adding[2], make_palette(2, 15));
    EXPECT_EQ(palettes_after_adding[3], make_palette(2, 15));
    // Colour 2 of palette 2 is (100, 30, 180).
    EXPECT_EQ(shown_after_removal, colour_of(make_palette(2, 15), 2));
    EXPECT_EQ(message, "You can not remove the last palette.");
    ASSERT_TRUE(result);
    // The refused removal left exactly one palette.
    EXPECT_EQ(result->size(), 1u);
}

TEST_F(TiledImgDialogsTest, PaletteEditorMakesColoursUnique) {
    // Both tabs start with the same 16 colours.
    const Palette twice = make_palette(0);
    auto dialog = LxPaletteEditorDialog::create(nullptr, {{"0", twice}, {"1", twice}});
    std::string message;
    ModalSteps steps({{[&dialog](Gtk::Window& shown) { return &shown == dialog.get(); },
                       [&](Gtk::Window&) {
                           // The click opens a modal message, so it runs from an idle callback
                           // after this step returns, and the message is matched by the second
                           // step.
                           Glib::signal_idle().connect_once(
                               [&dialog] { find_child<Gtk::Button>(*dialog, "make_unique_button")->clicked(); });
                           return true;
                       }},
                      {[](Gtk::Window& shown) { return dynamic_cast<Gtk::MessageDialog*>(&shown) != nullptr; },
                       [&](Gtk::Window& shown) {
                           message = dynamic_cast<Gtk::MessageDialog&>(shown).property_text().get_value();
                           dynamic_cast<Gtk::Dialog&>(shown).response(Gtk::RESPONSE_OK);
                           return true;
                       }},
                      test::answer(*dialog, Gtk::RESPONSE_OK)});
    const auto result = dialog->show_dialog();
    ASSERT_EQ(steps.steps_done(), 3u);
    EXPECT_EQ(message, "Made colors unique.");
    ASSERT_TRUE(result);
    // The first palette is kept as it was; only the second one changes.
    EXPECT_EQ(result->at(0), twice);
    std::set<std::vector<int>> colours;
    // Sixteen colours from each of the two palettes; 32 distinct values mean no colour repeats
    // within or between them.
    for (const Palette& palette : *result) {
        for (int c = 0; c < 16; ++c) colours.insert(colour_of(palette, c));
    }
    EXPECT_EQ(colours.size(), 32u);
}

}  // namespace
}  // namespace lanternox
