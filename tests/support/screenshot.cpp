/*
 * Captures what GDK windows show as Screenshot values of 0xRRGGBB pixels positioned in screen
 * coordinates. take() copies a rectangle of a GDK window into pixels and records that rectangle's
 * screen corner, and area_of() maps a widget to the window it draws on and its rectangle there.
 * part() crops a picture, either by coordinates or by a widget's visible area clipped through its
 * ancestor windows. screenshot() first runs wait_until_drawn() so that the capture shows a painted
 * frame; capture() takes the widget as it is now.
 */
#include "support/screenshot.h"

#include <gdk/gdk.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <unordered_set>
#include <utility>

#include "support/main_loop_marks.h"

namespace lanternox::test {
namespace {

// The pixels of `rect` in `gdk_window`, placed at its corner's place on the screen; when `png` is
// given, written there too.
Screenshot take(GdkWindow* gdk_window, GdkRectangle rect, const std::filesystem::path& png = {}) {
    // A null window or an empty rectangle yields an empty Screenshot instead of a GDK call.
    if (gdk_window == nullptr || rect.width <= 0 || rect.height <= 0) return {};
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_window, rect.x, rect.y, rect.width, rect.height);
    if (pixbuf == nullptr) return {};
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* data = gdk_pixbuf_read_pixels(pixbuf);
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const guint8* p = data + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * channels;
            // Only the first three channels are used and any alpha is ignored: the bytes 0x12,
            // 0x34, 0x56 give 0x123456.
            pixels.push_back(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
        }
    }
    // Saving is attempted only when a path is given, and `path` is set only if the save succeeded.
    const bool written = !png.empty() && gdk_pixbuf_save(pixbuf, png.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    int left = 0, top = 0;
    // Adds the window's screen origin so the picture's corner is in screen coordinates, which
    // part(widget) relies on.
    gdk_window_get_origin(gdk_window, &left, &top);
    Screenshot shot(left + rect.x, top + rect.y, width, height, std::move(pixels));
    if (written) shot.path = png;
    return shot;
}

// `widget`'s GDK window and the rectangle it covers there: a widget without a window of its own
// draws on its parent's, at its allocation.
std::pair<GdkWindow*, GdkRectangle> area_of(Gtk::Widget& widget) {
    GtkWidget* gtk = widget.gobj();
    GtkAllocation box;
    gtk_widget_get_allocation(gtk, &box);
    const bool own = gtk_widget_get_has_window(gtk);
    // A widget with its own window covers that window from 0,0; a windowless one sits at its
    // allocation inside its parent's window.
    return {gtk_widget_get_window(gtk), GdkRectangle{own ? 0 : box.x, own ? 0 : box.y, box.width, box.height}};
}

}  // namespace

Screenshot::Screenshot(int x, int y, int width, int height, std::vector<uint32_t> colours)
    : left(x), top(y), w(width), h(height), pixels(std::move(colours)) {}

Screenshot Screenshot::part(int x, int y, int width, int height) const {
    // Clamps to the picture: with w = 100, x = -10 and width 30, x0 is 0 and x1 is 20, so the cut
    // is 20 wide.
    const int x0 = std::clamp(x, 0, w), y0 = std::clamp(y, 0, h);
    const int x1 = std::clamp(x + width, x0, w), y1 = std::clamp(y + height, y0, h);
    std::vector<uint32_t> cut;
    cut.reserve(static_cast<size_t>(x1 - x0) * (y1 - y0));
    for (int row = y0; row < y1; ++row) {
        const auto start = pixels.begin() + static_cast<ptrdiff_t>(row) * w;
        cut.insert(cut.end(), start + x0, start + x1);
    }
    // A cut with no pixels becomes a default, empty Screenshot rather than a zero-sized one with a
    // position.
    return cut.empty() ? Screenshot() : Screenshot(left + x0, top + y0, x1 - x0, y1 - y0, std::move(cut));
}

Screenshot Screenshot::part(Gtk::Widget& widget) const {
    const auto [gdk_window, rect] = area_of(widget);
    if (gdk_window == nullptr || !widget.get_mapped()) return {};
    int x = 0, y = 0;
    gdk_window_get_origin(gdk_window, &x, &y);
    // Only what its windows let show: a canvas in a scrolled window shows through the viewport.
    GdkRectangle shown{x + rect.x, y + rect.y, rect.width, rect.height};
    // Walks from the widget's window up to the toplevel, intersecting in screen coordinates; an
    // empty intersection means nothing of the widget shows.
    for (GdkWindow* clip = gdk_window; clip != nullptr; clip = gdk_window_get_parent(clip)) {
        GdkRectangle bounds{0, 0, gdk_window_get_width(clip), gdk_window_get_height(clip)};
        gdk_window_get_origin(clip, &bounds.x, &bounds.y);
        if (!gdk_rectangle_intersect(&shown, &bounds, &shown)) return {};
        if (clip == gdk_window_get_toplevel(gdk_window)) break;
    }
    // Converts from screen coordinates back to this picture's coordinates by subtracting its
    // corner.
    return part(shown.x - left, shown.y - top, shown.width, shown.height);
}

size_t Screenshot::colours() const {
    return std::unordered_set<uint32_t>(pixels.begin(), pixels.end()).size();
}

size_t Screenshot::count(uint32_t colour) const {
    return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), colour));
}

std::filesystem::path screenshot_dir() {
    const char* chosen = std::getenv("LANTERNOX_SCREENSHOT_DIR");
    // LX_SCREENSHOT_DIR is a macro supplied by the build; the directory is created if it is
    // missing.
    std::filesystem::path dir = chosen ? std::filesystem::path(chosen) : std::filesystem::path(LX_SCREENSHOT_DIR);
    std::filesystem::create_directories(dir);
    return dir;
}

bool wait_until_drawn(Gtk::Window& window, double seconds) {
    // Handles what is pending, waits for the X server to catch up, then handles the events that
    // the sync brought in.
    const auto sync = [] {
        lxtest::drain_main_loop();
        gdk_display_sync(gdk_display_get_default());
        lxtest::drain_main_loop();
    };
    sync();
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    if (clock == nullptr || !window.get_mapped()) return false;
    bool painted = false;
    const gulong handler =
        g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
    // Queued after connecting, so the after-paint seen belongs to a frame requested once pending
    // work was done.
    window.queue_draw();
    // Each iteration blocks until the loop has something to do; the time limit is a source of its own.
    lxtest::TimeoutMark bound(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
    while (!painted && !bound.fired()) g_main_context_iteration(nullptr, TRUE);
    // Disconnected before `painted`, which the handler writes to, goes out of scope.
    g_signal_handler_disconnect(clock, handler);
    // Syncs again so the X server holds the drawing before any pixels are read back.
    gdk_display_sync(gdk_display_get_default());
    return painted;
}

Screenshot screenshot(Gtk::Window& window, const std::string& name) {
    // Empty when the window is not mapped or did not paint in time.
    if (!wait_until_drawn(window)) return {};
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window.gobj()));
    return take(gdk_window, GdkRectangle{0, 0, gdk_window_get_width(gdk_window), gdk_window_get_height(gdk_window)},
                screenshot_dir() / (name + ".png"));
}

// No wait for a paint, so the result shows whatever the display holds at this moment.
Screenshot capture(Gtk::Widget& widget) {
    if (!widget.get_mapped()) return {};
    const auto [gdk_window, rect] = area_of(widget);
    return take(gdk_window, rect);
}

}  // namespace lanternox::test
