/*
 * Makes the loading and error sprites. The icon is taken from the screen's icon theme when there
 * is a screen and the theme has the icon; otherwise it is drawn with cairo. Both paths give a
 * square ARGB32 surface of the requested size. make_status_sprite wraps it with its origin at the
 * bottom centre.
 */
#include "lanternox/core/sprites/sprite_status_icons.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include <spdlog/spdlog.h>

#include "lanternox/core/logging/logger.h"
#include "lanternox/core/settings/app_paths.h"

namespace lanternox {

namespace {

constexpr double PI = 3.14159265358979323846;

// An open ring with a brighter quarter, read as "busy" at any size.
void draw_loading(const Cairo::RefPtr<Cairo::Context>& ctx, double size) {
    // The 3-pixel margin keeps the 3-wide stroke, which reaches 1.5 past the radius, inside the
    // surface. For size 24: centre 12, radius 9.
    const double centre = size / 2;
    const double radius = size / 2 - 3;
    ctx->set_line_width(3);
    ctx->set_line_cap(Cairo::LINE_CAP_ROUND);
    ctx->set_source_rgba(0.55, 0.57, 0.62, 0.8);
    ctx->arc(centre, centre, radius, 0, 2 * PI);
    ctx->stroke();
    // In cairo's y-down space this arc runs clockwise from 12 o'clock to 3 o'clock.
    ctx->set_source_rgba(0.30, 0.62, 0.95, 1.0);
    ctx->arc(centre, centre, radius, -PI / 2, 0);
    ctx->stroke();
}

// A red disc with a white cross.
void draw_error(const Cairo::RefPtr<Cairo::Context>& ctx, double size) {
    const double centre = size / 2;
    ctx->set_source_rgba(0.80, 0.13, 0.13, 0.95);
    ctx->arc(centre, centre, size / 2 - 1.5, 0, 2 * PI);
    ctx->fill();
    ctx->set_source_rgb(1, 1, 1);
    ctx->set_line_width(2.5);
    ctx->set_line_cap(Cairo::LINE_CAP_ROUND);
    // For size 24 each arm reaches 4.8 pixels from the centre along both axes.
    const double arm = size * 0.2;
    ctx->move_to(centre - arm, centre - arm);
    ctx->line_to(centre + arm, centre + arm);
    ctx->move_to(centre + arm, centre - arm);
    ctx->line_to(centre - arm, centre + arm);
    ctx->stroke();
}

// Start-up puts the program's icons on the theme's search path; a provider made without it (tests,
// tools) adds them itself.
void add_program_icons(const Glib::RefPtr<Gtk::IconTheme>& theme) {
    // The error_code overload doesn't throw; on failure the relative folder is used.
    std::error_code error;
    const auto absolute = std::filesystem::absolute(data_dir() / "icons", error);
    const std::string icons = (error ? data_dir() / "icons" : absolute).string();
    const auto paths = theme->get_search_path();
    // from_theme runs for every status surface, so the folder is added only if it is not already
    // on the path, to avoid piling up duplicates.
    if (std::find(paths.begin(), paths.end(), icons) == paths.end()) theme->append_search_path(icons);
}

Cairo::RefPtr<Cairo::ImageSurface> from_theme(const Glib::RefPtr<Gdk::Screen>& screen, const char* icon_name,
                                              int size) {
    // An empty result tells make_status_surface to draw its own icon.
    if (!screen) return {};
    auto theme = Gtk::IconTheme::get_for_screen(screen);
    if (!theme) return {};
    add_program_icons(theme);
    // Looked up rather than asked for with has_icon, which does not see icons lying loose in a
    // folder of the search path, as ours do.
    auto info = theme->lookup_icon(icon_name, size, Gtk::ICON_LOOKUP_FORCE_SIZE);
    if (!info) return {};
    try {
        auto pixbuf = info.load_icon();
        if (!pixbuf) return {};
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size, size);
        auto ctx = Cairo::Context::create(surface);
        Gdk::Cairo::set_source_pixbuf(ctx, pixbuf, 0, 0);
        ctx->paint();
        surface->flush();
        return surface;
    } catch (const Glib::Error& error) {
        get_logger("lanternox.core.sprite_status_icons")
            ->warn("Could not load the icon {}, drawing our own: {}", icon_name, error.what().raw());
        return {};
    }
}

}  // namespace

Cairo::RefPtr<Cairo::ImageSurface> make_status_surface(SpriteStatus status, const Glib::RefPtr<Gdk::Screen>& screen,
                                                       int size) {
    const char* icon_name = status == SpriteStatus::LOADING ? LOADING_SPRITE_ICON : ERROR_SPRITE_ICON;
    auto surface = from_theme(screen, icon_name, size);
    if (!surface) {
        surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size, size);
        auto ctx = Cairo::Context::create(surface);
        if (status == SpriteStatus::LOADING) {
            draw_loading(ctx, size);
        } else {
            draw_error(ctx, size);
        }
        surface->flush();
    }
    return surface;
}

SpriteAndOffsetAndDims make_status_sprite(SpriteStatus status, const Glib::RefPtr<Gdk::Screen>& screen) {
    auto surface = make_status_surface(status, screen, SPRITE_STATUS_ICON_SIZE);
    const int width = surface->get_width();
    const int height = surface->get_height();
    // The origin is the bottom centre: with a 24x24 surface the offsets are 12 and 24.
    return {surface, width / 2, height, width, height};
}

}  // namespace lanternox
