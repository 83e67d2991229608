#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

namespace lanternox::test {

// A picture of what the display shows, for a test to check: pixels as 0xRRGGBB, row by row.
class Screenshot {
public:
    Screenshot() = default;
    // A picture whose corner shows the place (x, y) of the screen.
    Screenshot(int x, int y, int width, int height, std::vector<uint32_t> colours);

    bool empty() const { return pixels.empty(); }
    int width() const { return w; }
    int height() const { return h; }
    uint32_t at(int x, int y) const { return pixels.at(static_cast<size_t>(y) * w + x); }
    // The rectangle (x, y, width, height) of this picture, cut to what it holds.
    Screenshot part(int x, int y, int width, int height) const;
    // The part of `widget` that shows, when this is a picture of a window that holds it.
    Screenshot part(Gtk::Widget& widget) const;
    // The number of different colours: 1 for a flat area, 0 for an empty picture.
    size_t colours() const;
    // The number of pixels of `colour` (0xRRGGBB).
    size_t count(uint32_t colour) const;
    size_t size() const { return pixels.size(); }
    // Same size and the same pixels.
    bool same_pixels(const Screenshot& other) const { return w == other.w && h == other.h && pixels == other.pixels; }

    // Where the picture was written, empty when it was not.
    std::filesystem::path path;

private:
    int left = 0;  // the corner's place on the screen
    int top = 0;
    int w = 0;
    int h = 0;
    std::vector<uint32_t> pixels;
};

// Where screenshots go: $LANTERNOX_SCREENSHOT_DIR, else build/screenshots in the source tree.
std::filesystem::path screenshot_dir();

// Runs the main loop until `window` has painted a frame asked for once everything pending was
// handled, then waits until the X server has the drawing: a screenshot then shows it. False when
// the window shows nothing (not mapped) or did not paint within `seconds`.
bool wait_until_drawn(Gtk::Window& window, double seconds = 5.0);

// Waits until `window` is drawn, takes it from the display, writes it to <screenshot_dir>/<name>.png
// for a person to look at, and returns it. Empty when the window shows nothing.
Screenshot screenshot(Gtk::Window& window, const std::string& name);

// The area of `widget` as the display shows it now, written nowhere.
Screenshot capture(Gtk::Widget& widget);

}  // namespace lanternox::test
