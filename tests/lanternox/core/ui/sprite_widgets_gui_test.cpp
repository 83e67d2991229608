/*
 * Exercises the sprite widgets against a demo project. LxSprite shows the provider's loading
 * sprite at once and swaps in the loaded sprite at its scale. ListIconRenderer hands out icons for
 * list rows and rewrites those rows once the sprites arrive. Each test gets a fresh SpriteProvider
 * over a suite-wide DemoProject and wraps provider calls into load functions that can count
 * arrivals. It then spins the main loop until the sprites are in and compares the drawn pixels
 * with library renders, including the timing of renderer refreshes and late arrivals after unload
 * or destruction.
 */
#include <gdkmm/pixbuf.h>
#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/grid.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/offscreenwindow.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/treemodelcolumn.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// gtest before the X11 headers: Xlib defines None.
#include "lanternox/support/gtk_test.h"

#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/sprite_test_support.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/sprites/sprite_status_icons.h"
#include "lanternox/core/sprites/widget/list_icon_renderer.h"
#include "lanternox/core/sprites/widget/lx_sprite.h"
#include "support/main_loop_marks.h"

namespace {

using lanternox::AfterLoadCb;
using lanternox::ListIconRenderer;
using lanternox::LxSprite;
using lanternox::LxSpriteData;
using lanternox::SpriteAndOffsetAndDims;
using lanternox::SpriteProvider;
using namespace lanternox_sprite_test;

// A list store shaped like the editors' lists: name, icon, unused columns, and the row colour in
// column 8.
struct IconColumns : Gtk::TreeModelColumnRecord {
    // The field order below fixes each column's index in the model.
    Gtk::TreeModelColumn<Glib::ustring> name;
    Gtk::TreeModelColumn<Glib::RefPtr<Gdk::Pixbuf>> icon;
    // Six int columns pad the record so that the colour lands at index 8: name is 0, icon is 1 and
    // the unused columns are 2 to 7.
    Gtk::TreeModelColumn<int> unused[6];
    Gtk::TreeModelColumn<Glib::ustring> color;
    // Columns are added in declaration order, which fixes their model indices; reordering the add
    // calls would shift ICON_COLUMN and the colour column.
    IconColumns() {
        add(name);
        add(icon);
        for (auto& column : unused) add(column);
        add(color);
    }
};
// Must equal the icon field's index in IconColumns, because the renderer is told the column by
// number.
constexpr int ICON_COLUMN = 1;

// An item data entry as the provider needs it.
struct DemoItemIcon {
    int item_id;
    int sprite;
    int palette;
};

lximage::Rgba pixbuf_pixel(const Glib::RefPtr<Gdk::Pixbuf>& pixbuf, int x, int y) {
    // The byte offset is y rows of rowstride bytes plus x pixels of n_channels bytes; with
    // rowstride 100 and 4 channels, pixel (3, 2) starts at byte 212.
    const guint8* p = pixbuf->get_pixels() + y * pixbuf->get_rowstride() + x * pixbuf->get_n_channels();
    // A pixbuf without alpha is read as fully opaque, so it can compare equal with RGBA images.
    return {p[0], p[1], p[2], static_cast<uint8_t>(pixbuf->get_has_alpha() ? p[3] : 255)};
}

// What the widget draws, on a surface of our own (no window background under it).
void draw_widget(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::ImageSurface>& target) {
    // Drawing goes through the C call straight into the caller's surface; flush completes pending
    // cairo work before the pixels are read.
    auto ctx = Cairo::Context::create(target);
    gtk_widget_draw(widget.gobj(), ctx->cobj());
    target->flush();
}

class SpriteWidgetsTest : public lanternox::test::GtkTest {
protected:
    // The demo project is built once per suite, after gtkmm is ready, and freed in
    // TearDownTestSuite; every test shares it.
    static void SetUpTestSuite() {
        GtkTest::SetUpTestSuite();
        lanternox::test::init_gtkmm();
        demo = std::make_unique<DemoProject>();
    }
    static void TearDownTestSuite() { demo.reset(); }

    // Each test gets its own provider, so one test's cached sprites and pending loads don't reach
    // the next; init_loader is given the default screen before any load.
    void SetUp() override {
        GtkTest::SetUp();
        provider = std::make_shared<SpriteProvider>(*demo->project);
        provider->init_loader(Gdk::Screen::get_default());
    }

    // A monster request that also counts its arrivals; what list pages hand the renderer.
    // `on_arrival` runs as the sprite arrives, before the renderer hears of it.
    lanternox::SpriteLoadFn counted_monster(int md_index, int* arrivals, std::function<void()> on_arrival = {}) {
        // The provider's shared_ptr is copied into the closure, so the load function keeps the
        // provider alive for as long as the function itself lives.
        auto p = provider;
        // Widgets call the returned function; it passes the provider a wrapping callback and
        // returns at once whatever get_monster returns.
        return [p, md_index, arrivals, on_arrival](const AfterLoadCb& cb) {
            return p->get_monster(md_index, 0, [cb, arrivals, on_arrival] {
                // The counter and on_arrival run before the widget's callback, so a test can act
                // at the arrival itself; an empty cb means only the count happens.
                ++*arrivals;
                if (on_arrival) on_arrival();
                if (cb) cb();
            });
        };
    }
    // A plain request that passes the widget's callback straight through, without counting.
    lanternox::SpriteLoadFn monster_fn(int md_index) {
        auto p = provider;
        return [p, md_index](const AfterLoadCb& cb) { return p->get_monster(md_index, 0, cb); };
    }

    // static inline lets the suite-wide project live in the class without a separate definition.
    static inline std::unique_ptr<DemoProject> demo;
    std::shared_ptr<SpriteProvider> provider;
};

// --- LxSprite ----------------------------------------------------------------------------------

TEST_F(SpriteWidgetsTest, LxSpriteAtScaleTwoGrowsToTwiceItsSpriteOnceLoaded) {
    std::unique_ptr<LxSprite> owned(LxSprite::create(LxSpriteData{.load_fn = monster_fn(6), .scale = 2}));
    LxSprite& sprite = *owned;
    int width = 0, height = 0;
    sprite.get_size_request(width, height);
    EXPECT_EQ(width, 48);  // the loading sprite, doubled
    EXPECT_EQ(height, 48);
    // Before the main loop turns, the widget already shows the provider's loading sprite.
    EXPECT_TRUE(same_surface(*sprite.sprite(), provider->get_loader()));

    // The main loop spins until the widget's sprite is no longer the loader, that is, until the
    // monster has arrived.
    ASSERT_TRUE(lxtest::iterate_until([&] { return !same_surface(*sprite.sprite(), provider->get_loader()); }));
    // The library render is the reference image of the same monster, made without the widget.
    const auto expected = library_render(*demo->project, 6, 0);
    sprite.get_size_request(width, height);
    // The size request is the sprite size times the scale, so a 30 × 40 sprite asks for 60 × 80.
    EXPECT_EQ(width, 2 * expected.image.width());
    EXPECT_EQ(height, 2 * expected.image.height());

    // Every sprite pixel becomes a sharp 2 x 2 block at the widget's origin.
    Gtk::OffscreenWindow window;
    window.add(sprite);
    window.show_all();
    // Drawing waits until the allocation reaches the requested width, so the widget draws at its
    // final size.
    ASSERT_TRUE(lanternox::test::iterate_until([&] { return sprite.get_allocated_width() == width; }));
    auto target = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    draw_widget(sprite, target);
    const auto drawn = lanternox::cairo_surface_to_image(target);
    const auto source = visible(expected.image);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Widget pixel (x, y) must equal source pixel (x / 2, y / 2); integer division maps
            // (5, 3) to (2, 1), so each source pixel fills a 2 × 2 block without smoothing.
            ASSERT_EQ(drawn.get_rgba(x, y), source.get_rgba(x / 2, y / 2)) << x << "," << y;
        }
    }
    // The sprite is detached before the window goes out of scope, and its lifetime stays with the
    // unique_ptr.
    window.remove();
}

TEST_F(SpriteWidgetsTest, LxSpriteIsBuiltFromItsTemplate) {
    EXPECT_EQ(LxSprite::gtk_template().path(), lanternox::data_dir() / "widget" / "sprite.ui");
    std::unique_ptr<LxSprite> sprite(LxSprite::create(LxSpriteData{.load_fn = monster_fn(6)}));
    // Shown and not focusable as the template says, and asking for its sprite at once.
    EXPECT_TRUE(sprite->get_visible());
    EXPECT_FALSE(sprite->get_can_focus());
    // The load already started in create, so the loader is shown before any turn of the main loop.
    EXPECT_TRUE(same_surface(*sprite->sprite(), provider->get_loader()));
    // The wait lets the pending load complete while the widget still exists.
    ASSERT_TRUE(lxtest::iterate_until([&] { return !same_surface(*sprite->sprite(), provider->get_loader()); }));
}

// The loading and error sprites are the program's icons at 24 pixels; our own drawings remain
// for when the icons cannot be found (no display).
TEST_F(SpriteWidgetsTest, StatusSpritesAreTheProgramsIconsWithOurOwnDrawingsAsFallback) {
    struct Case {
        const char* icon;
        lanternox::SpriteStatus status;
        // The status sprite is fetched lazily inside the loop, from this test's provider.
        std::function<SpriteAndOffsetAndDims()> shown;
    };
    const Case cases[] = {
        {lanternox::LOADING_SPRITE_ICON, lanternox::SpriteStatus::LOADING, [&] { return provider->get_loader(); }},
        {lanternox::ERROR_SPRITE_ICON, lanternox::SpriteStatus::ERROR, [&] { return provider->get_error(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.icon);
        // The icon must ship as an SVG under the data directory's icons folder, named after the
        // icon constant.
        EXPECT_TRUE(std::filesystem::exists(lanternox::data_dir() / "icons" / (std::string(c.icon) + ".svg")));
        auto theme = Gtk::IconTheme::get_for_screen(Gdk::Screen::get_default());
        // The icon is forced to 24 pixels so that the theme's render lines up pixel for pixel with
        // the 24 × 24 sprite.
        auto icon = theme->load_icon(c.icon, 24, Gtk::ICON_LOOKUP_FORCE_SIZE);
        const auto sprite = c.shown();
        ASSERT_EQ(sprite.width, 24);
        ASSERT_EQ(sprite.height, 24);
        // The offsets are half the sprite's width and its full height.
        EXPECT_EQ(sprite.x_offset, 12);
        EXPECT_EQ(sprite.y_offset, 24);
        const auto drawn = pixels_of(sprite);
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                const auto want = pixbuf_pixel(icon, x, y);
                const auto got = drawn.get_rgba(x, y);
                // Alpha must match at every pixel; the colour check below applies only where alpha
                // exceeds 64.
                ASSERT_EQ(got.a, want.a) << x << "," << y;
                // Premultiplied and back: colours of soft edges may move by a step or two.
                if (want.a > 64) {
                    ASSERT_NEAR(got.r, want.r, 2) << x << "," << y;
                }
            }
        }
        // The fallback drawing must differ from the provider's sprite, which shows that the theme
        // icon was used.
        const auto own = lanternox::make_status_sprite(c.status, {});
        EXPECT_NE(pixels_of(own), drawn) << "our own drawing, not the icon";
    }
}

TEST_F(SpriteWidgetsTest, LxSpriteTintsACopyAndNeverTheProvidersSprite) {
    auto p = provider;
    // Both widgets load the same cached placeholder, so any change to the provider's surface would
    // show in both of them.
    auto placeholder_fn = [p](const AfterLoadCb& cb) { return p->get_actor_placeholder(2, 0, cb); };
    std::unique_ptr<LxSprite> owned_tinted(
        LxSprite::create(LxSpriteData{.load_fn = placeholder_fn, .tint_placeholder = true}));
    std::unique_ptr<LxSprite> owned_plain(LxSprite::create(LxSpriteData{.load_fn = placeholder_fn}));
    LxSprite& tinted = *owned_tinted;
    LxSprite& plain = *owned_plain;
    ASSERT_TRUE(lxtest::iterate_until([&] {
        return !same_surface(*tinted.sprite(), provider->get_loader()) &&
               !same_surface(*plain.sprite(), provider->get_loader());
    }));
    // Without a callback this reads the cached sprite, whose pixels are copied before any drawing
    // takes place.
    const auto cached = provider->get_actor_placeholder(2, 0);
    const auto cached_before = pixels_of(cached);

    Gtk::OffscreenWindow window;
    Gtk::Grid grid;
    grid.attach(tinted, 0, 0);
    grid.attach(plain, 1, 0);
    window.add(grid);
    window.show_all();
    ASSERT_TRUE(lanternox::test::iterate_until([&] { return tinted.get_allocated_width() == cached.width; }));
    // Each draw goes to a fresh transparent surface the size of the cached sprite.
    auto draw = [&](LxSprite& sprite) {
        auto target = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, cached.width, cached.height);
        draw_widget(sprite, target);
        return lanternox::cairo_surface_to_image(target);
    };
    const auto orange = draw(tinted);
    const auto normal = draw(plain);
    int visible_pixels = 0;
    for (int y = 0; y < cached.height; ++y) {
        for (int x = 0; x < cached.width; ++x) {
            const auto p_orange = orange.get_rgba(x, y);
            // Tinting keeps each pixel's alpha, so the silhouette has exactly the cached sprite's
            // shape.
            EXPECT_EQ(p_orange.a, cached_before.get_rgba(x, y).a);
            if (p_orange.a == 0) continue;
            ++visible_pixels;
            // Every visible pixel becomes the same orange: red 255, green 166 within one step and
            // blue 0.
            EXPECT_EQ(p_orange.r, 255);
            EXPECT_NEAR(p_orange.g, 166, 1);
            EXPECT_EQ(p_orange.b, 0);
        }
    }
    // Requiring some visible pixels keeps the loop above from passing when nothing was drawn.
    EXPECT_GT(visible_pixels, 0);
    // Drawing the tinted widget twice changed neither the provider's sprite nor its neighbour.
    draw(tinted);
    EXPECT_EQ(pixels_of(provider->get_actor_placeholder(2, 0)), cached_before);
    // The untinted neighbour draws exactly the cached pixels.
    EXPECT_EQ(normal, cached_before);
    // Both sprites leave the grid before the grid and window go out of scope; the unique_ptrs
    // still own them.
    grid.remove(tinted);
    grid.remove(plain);
    window.remove();
}

TEST_F(SpriteWidgetsTest, LxSpriteWithoutCallbackAndOneGoneBeforeItsSpriteArrives) {
    auto p = provider;
    // With passed_fn_supports_callback false, the load function's return value is all the widget
    // gets; here it is the error sprite, which is shown at once.
    std::unique_ptr<LxSprite> error(LxSprite::create(LxSpriteData{
        .load_fn = [p](const AfterLoadCb&) { return p->get_error(); }, .passed_fn_supports_callback = false}));
    EXPECT_TRUE(same_surface(*error->sprite(), provider->get_error()));

    int arrivals = 0;
    std::unique_ptr<LxSprite> gone(LxSprite::create(LxSpriteData{.load_fn = counted_monster(8, &arrivals)}));
    // The widget is destroyed while its load is still pending, but the arrival must still come and
    // raise the counter.
    gone.reset();
    ASSERT_TRUE(lxtest::iterate_until([&] { return arrivals == 1; }));
    lxtest::drain_main_loop();  // the widget's reload, queued for a widget that no longer exists
}

// --- ListIconRenderer --------------------------------------------------------------------------

TEST_F(SpriteWidgetsTest, IconsOfTheFirstFillAreRefreshedTogetherAfterTheLastArrival) {
    IconColumns columns;
    auto store = Gtk::ListStore::create(columns);
    // The renderer is told the icon column by its index.
    ListIconRenderer renderer(ICON_COLUMN);
    constexpr int ROWS = 6;
    int arrivals = 0;
    // A mark of the refresh delay, started as the last sprite arrives: the refresh, which waits that
    // long after the last arrival, comes only after it.
    const std::chrono::milliseconds delay(ListIconRenderer::REFRESH_DELAY_MS);
    std::optional<lxtest::TimeoutMark> quiet_mark;
    int rows_changed = 0;
    bool loading_at_mark = false;
    int rows_changed_at_mark = -1;
    auto on_arrival = [&] {
        // Only the sixth arrival starts the mark, and only once, because later calls find
        // quiet_mark already set.
        if (arrivals != ROWS || quiet_mark) return;
        // One refresh delay after the last arrival, the mark records whether the renderer was
        // still loading and how many rows had changed by then.
        quiet_mark.emplace(delay, [&] {
            loading_at_mark = renderer.is_loading();
            rows_changed_at_mark = rows_changed;
        });
    };
    std::vector<Glib::RefPtr<Gdk::Pixbuf>> first_icons;
    for (int i = 0; i < ROWS; ++i) {
        auto row = *store->append();
        row[columns.name] = "monster " + std::to_string(i + 1);
        // The returned icon is the loading sprite for now and goes straight into the row; monster
        // numbers run from 1 to 6.
        auto icon = renderer.load_icon(store, counted_monster(i + 1, &arrivals, on_arrival), std::to_string(i + 1), i);
        row[columns.icon] = icon;
        first_icons.push_back(icon);
        EXPECT_EQ(icon->get_width(), 24);  // the loading sprite
    }
    // Pending loads keep the renderer in the loading state.
    EXPECT_TRUE(renderer.is_loading());
    // Counting starts only after the store is filled, so the appends and the first icon writes are
    // not counted.
    auto counting = store->signal_row_changed().connect(
        [&](const Gtk::TreeModel::Path&, const Gtk::TreeModel::iterator&) { ++rows_changed; });

    ASSERT_TRUE(lxtest::iterate_until([&] { return arrivals == ROWS; }));
    // Draining runs the idle work the arrivals queued, so an early refresh would already show
    // here.
    lxtest::drain_main_loop();
    // Every sprite is there, but no row changed yet: the refresh waits for quiet.
    for (int i = 0; i < ROWS; ++i) {
        EXPECT_EQ(store->children()[i]->get_value(columns.icon), first_icons[i]) << i;
    }
    EXPECT_TRUE(renderer.is_loading());

    // Allows up to 5 seconds for the delayed refresh to finish.
    ASSERT_TRUE(lxtest::iterate_until([&] { return !renderer.is_loading(); }, 5.0));
    counting.disconnect();
    // The mark must have fired by the time loading ended, otherwise the two timing checks below
    // would prove nothing.
    ASSERT_TRUE(quiet_mark && quiet_mark->fired());
    EXPECT_TRUE(loading_at_mark) << "refreshed before a full delay after the last arrival";
    // No row had changed at the mark, so the refresh did not come early.
    EXPECT_EQ(rows_changed_at_mark, 0);
    EXPECT_EQ(rows_changed, ROWS) << "one refresh rewrites each row once";
    for (int i = 0; i < ROWS; ++i) {
        SCOPED_TRACE(i);
        const auto icon = store->children()[i]->get_value(columns.icon);
        // Each refreshed icon must equal the visible part of the library render of monster i + 1,
        // pixel by pixel.
        const auto expected = visible(library_render(*demo->project, i + 1, 0).image);
        ASSERT_EQ(icon->get_width(), expected.width());
        ASSERT_EQ(icon->get_height(), expected.height());
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                ASSERT_EQ(pixbuf_pixel(icon, x, y), expected.get_rgba(x, y)) << x << "," << y;
            }
        }
    }
}

TEST_F(SpriteWidgetsTest, AfterTheFirstRefreshAnIconIsRefreshedAloneAsSoonAsItArrives) {
    IconColumns columns;
    auto store = Gtk::ListStore::create(columns);
    ListIconRenderer renderer(ICON_COLUMN);
    int arrivals = 0;
    for (int i = 0; i < 3; ++i) {
        (*store->append())[columns.icon] = renderer.load_icon(store, counted_monster(i + 10, &arrivals), "a", i);
    }
    // The first three loads go through the delayed group refresh until the renderer settles.
    ASSERT_TRUE(lxtest::iterate_until([&] { return !renderer.is_loading(); }, 5.0));
    std::vector<Glib::RefPtr<Gdk::Pixbuf>> settled;
    // The pixbufs the first three rows hold after that refresh are kept, to check later that they
    // stay untouched.
    for (int i = 0; i < 3; ++i) settled.push_back(store->children()[i]->get_value(columns.icon));

    auto row = *store->append();
    row[columns.icon] = renderer.load_icon(store, counted_monster(20, &arrivals), "b", 3);
    // The count of 4 includes the first three arrivals.
    ASSERT_TRUE(lxtest::iterate_until([&] { return arrivals == 4; }));
    lxtest::drain_main_loop();  // no timer: the row is rewritten by the idle step itself
    // The new row now has the real monster's width instead of the loader's 24.
    EXPECT_EQ(row.get_value(columns.icon)->get_width(), library_render(*demo->project, 20, 0).image.width());
    // Earlier rows keep the very same pixbuf objects: only the new row was rewritten.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(store->children()[i]->get_value(columns.icon), settled[i]) << i;
}

TEST_F(SpriteWidgetsTest, PlaceholderIconsAreOrangeSilhouettesOfAnUntouchedSprite) {
    IconColumns columns;
    auto store = Gtk::ListStore::create(columns);
    ListIconRenderer renderer(ICON_COLUMN, true);
    auto p = provider;
    int arrivals = 0;
    // This counts arrivals in the same way as counted_monster, but for the placeholder load.
    auto placeholder_fn = [p, &arrivals](const AfterLoadCb& cb) {
        return p->get_actor_placeholder(3, 0, [cb, &arrivals] {
            ++arrivals;
            if (cb) cb();
        });
    };
    // The loader's pixels are copied before the tinted request, to compare afterwards.
    auto loader_before = pixels_of(provider->get_loader());
    auto row = *store->append();
    // Column 8 marked orange is what the renderer reads to tint this row.
    row[columns.color] = ListIconRenderer::ORANGE;
    row[columns.icon] = renderer.load_icon(store, placeholder_fn, "pl0", 0, true);
    // Even the loading icon is tinted through a copy: the shared loading sprite stays as it was.
    EXPECT_EQ(pixels_of(provider->get_loader()), loader_before);

    ASSERT_TRUE(lxtest::iterate_until([&] { return !renderer.is_loading(); }, 5.0));
    const auto cached = pixels_of(provider->get_actor_placeholder(3, 0));
    const auto icon = row.get_value(columns.icon);
    // The icon must have the cached sprite's size.
    ASSERT_EQ(icon->get_width(), cached.width());
    int visible_pixels = 0;
    for (int y = 0; y < cached.height(); ++y) {
        for (int x = 0; x < cached.width(); ++x) {
            const auto p_icon = pixbuf_pixel(icon, x, y);
            EXPECT_EQ(p_icon.a, cached.get_rgba(x, y).a);
            if (p_icon.a == 0) continue;
            ++visible_pixels;
            EXPECT_EQ(p_icon.r, 255);
            EXPECT_NEAR(p_icon.g, 166, 1);
            EXPECT_EQ(p_icon.b, 0);
            // The provider's own sprite still has its white outline and stripes.
        }
    }
    EXPECT_GT(visible_pixels, 0);
    // Finding opaque white in the cached pixels shows that the tint never reached the provider's
    // own surface.
    bool has_white = false;
    for (int y = 0; y < cached.height(); ++y) {
        for (int x = 0; x < cached.width(); ++x)
            has_white |= cached.get_rgba(x, y) == lximage::Rgba{255, 255, 255, 255};
    }
    EXPECT_TRUE(has_white);

    // Later the row itself decides: column 8 no longer orange, the icon is drawn as it is.
    row[columns.color] = "";
    // Clearing the provider's cache makes the placeholder load again and call back, which brings
    // arrivals to 2.
    provider->reset();
    row[columns.icon] = renderer.load_icon(store, placeholder_fn, "pl0", 0, true);
    ASSERT_TRUE(lxtest::iterate_until([&] { return arrivals == 2; }));
    lxtest::drain_main_loop();
    // The first pixel's alpha still matches the cached sprite, and the white pixels found below
    // show that the icon is untinted.
    EXPECT_EQ(pixbuf_pixel(row.get_value(columns.icon), 0, 0).a, cached.get_rgba(0, 0).a);
    bool untinted_white = false;
    const auto redrawn = row.get_value(columns.icon);
    for (int y = 0; y < cached.height(); ++y) {
        for (int x = 0; x < cached.width(); ++x) {
            untinted_white |= pixbuf_pixel(redrawn, x, y) == lximage::Rgba{255, 255, 255, 255};
        }
    }
    EXPECT_TRUE(untinted_white);
}

TEST_F(SpriteWidgetsTest, UnloadedOrDestroyedRenderersIgnoreLateSprites) {
    IconColumns columns;
    auto store = Gtk::ListStore::create(columns);
    int arrivals = 0;
    auto renderer = std::make_unique<ListIconRenderer>(ICON_COLUMN);
    // The icon handed out before the unload is the one the row must keep.
    auto first = renderer->load_icon(store, counted_monster(30, &arrivals), "x", 0);
    (*store->append())[columns.icon] = first;
    // The unload happens while the load is still pending.
    renderer->unload();
    ASSERT_TRUE(lxtest::iterate_until([&] { return arrivals == 1; }));
    // The refresh the late sprite started runs, finds nothing to do and settles.
    ASSERT_TRUE(lxtest::iterate_until([&] { return !renderer->is_loading(); }, 5.0));
    // The row still holds the first icon, so the late sprite did not replace it.
    EXPECT_EQ(store->children()[0]->get_value(columns.icon), first);

    // A second load for the same row index, after which the renderer itself is destroyed before
    // the sprite arrives.
    renderer->load_icon(store, counted_monster(31, &arrivals), "y", 0);
    renderer.reset();
    ASSERT_TRUE(lxtest::iterate_until([&] { return arrivals == 2; }));
    // The arrival's own step, and any refresh it could have started, have run by then.
    lxtest::drain_main_loop();
    // Running past the refresh delay lets any timer started by the arrival fire, yet the row must
    // still hold the first icon.
    lxtest::run_past_timeouts(std::chrono::milliseconds(ListIconRenderer::REFRESH_DELAY_MS));
    EXPECT_EQ(store->children()[0]->get_value(columns.icon), first);
}

// --- How it looks ------------------------------------------------------------------------------

TEST_F(SpriteWidgetsTest, ScreenshotOfEveryKind) {
    auto p = provider;
    struct Shown {
        const char* label;
        LxSpriteData data;
    };
    // One entry per kind of sprite; the error entry asks for monster 553, which the check after
    // loading expects to end as the error sprite.
    std::vector<Shown> shown{
        {"monster", {.load_fn = [p](const AfterLoadCb& cb) { return p->get_monster(4, 0, cb); }}},
        {"outline", {.load_fn = [p](const AfterLoadCb& cb) { return p->get_monster_outline(4, 0, cb); }}},
        {"placeholder", {.load_fn = [p](const AfterLoadCb& cb) { return p->get_actor_placeholder(2, 0, cb); }}},
        {"tinted",
         {.load_fn = [p](const AfterLoadCb& cb) { return p->get_actor_placeholder(2, 0, cb); },
          .tint_placeholder = true}},
        {"object", {.load_fn = [p](const AfterLoadCb& cb) { return p->get_for_object("crystal", cb); }}},
        {"trap", {.load_fn = [p](const AfterLoadCb& cb) { return p->get_for_trap(1, cb); }}},
        {"item",
         {.load_fn =
              [p](const AfterLoadCb& cb) {
                  // The fields are set by position: item_id 5, sprite 7, palette 2.
                  return p->get_for_item(DemoItemIcon{5, 7, 2}, cb);
              }}},
        {"error", {.load_fn = [p](const AfterLoadCb& cb) { return p->get_monster(553, 0, cb); }}},
        {"loading",
         {.load_fn = [p](const AfterLoadCb&) { return p->get_loader(); }, .passed_fn_supports_callback = false}},
        {"monster x2", {.load_fn = [p](const AfterLoadCb& cb) { return p->get_monster(4, 0, cb); }, .scale = 2}},
    };

    Gtk::Window window;
    window.set_title("Sprites");
    auto css = Gtk::CssProvider::create();
    // The window background set here is the colour counted in the screenshot check below.
    css->load_from_data("window { background-color: #2b3440; } label { color: #e8e8e8; }");
    // The provider applies to the whole screen, so it is removed again at the end to keep later
    // tests free of it.
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    Gtk::Grid grid;
    grid.set_column_spacing(18);
    grid.set_row_spacing(6);
    grid.set_border_width(12);
    std::vector<std::unique_ptr<LxSprite>> sprites;
    std::vector<std::unique_ptr<Gtk::Label>> labels;
    for (size_t i = 0; i < shown.size(); ++i) {
        sprites.emplace_back(LxSprite::create(shown[i].data));
        labels.push_back(std::make_unique<Gtk::Label>(shown[i].label));
        // Sprites sit at the bottom centre of their cells, with their labels in the row below.
        sprites.back()->set_valign(Gtk::ALIGN_END);
        sprites.back()->set_halign(Gtk::ALIGN_CENTER);
        grid.attach(*sprites.back(), static_cast<int>(i), 0);
        grid.attach(*labels.back(), static_cast<int>(i), 1);
    }
    window.add(grid);
    window.show_all();
    // Waits until every sprite that expects a callback has left the loading sprite; the loading
    // entry is skipped because it never changes.
    ASSERT_TRUE(lxtest::iterate_until([&] {
        for (auto& sprite : sprites) {
            if (sprite->sprite_data().passed_fn_supports_callback &&
                same_surface(*sprite->sprite(), provider->get_loader())) {
                return false;
            }
        }
        return true;
    }));
    // Index 7 is the error entry in the list above.
    EXPECT_TRUE(same_surface(*sprites[7]->sprite(), provider->get_error()));
    int width = 0, height = 0;
    sprites.back()->get_size_request(width, height);
    // The last entry is monster 4 at scale 2 and sprites[0] is monster 4 at scale 1, so the width
    // doubles.
    EXPECT_EQ(width, 2 * sprites[0]->sprite()->width);
    // Every kind shows something drawn over the window's background.
    const lanternox::test::Screenshot shot = lanternox::test::screenshot(window, "sprite_kinds");
    for (size_t i = 0; i < shown.size(); ++i) {
        const lanternox::test::Screenshot drawn = shot.part(*sprites[i]);
        // At least one pixel in each sprite's area must differ from the background colour.
        EXPECT_LT(drawn.count(0x2b3440), drawn.size()) << shown[i].label;
    }
    // The screen-wide style is removed and the widgets are detached, leaving ownership with the
    // vectors.
    Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), css);
    for (auto& sprite : sprites) grid.remove(*sprite);
    for (auto& label : labels) grid.remove(*label);
    window.remove();
}

}  // namespace
