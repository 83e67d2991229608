#include "lanternox/module/dungeon_graphics/bg_drawer.h"

#include <glib-object.h>
#include <glibmm/main.h>
#include <glibmm/value.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/widget.h>

#include <cmath>
#include <utility>

#include "lanternox/core/events/event_manager.h"
#include "lanternox_files/dungeon_bin/dbg.h"
#include "lanternox_files/dungeon_bin/dpci.h"

namespace lanternox::dungeon_graphics {

using lanternox_files::DBG_TILING_DIM;
using lanternox_files::DBG_WIDTH_AND_HEIGHT;
using lanternox_files::DPCI_TILE_DIM;
using tiled_img::AnimationContext;

namespace {

constexpr double TILE = DPCI_TILE_DIM;
constexpr double CHUNK = static_cast<double>(DBG_TILING_DIM) * DPCI_TILE_DIM;

// One layer: the chunks. Backgrounds have no tile animation, so it stays off.
AnimationContext make_bg_context(ChunkSurfaces chunks_surfaces, int pal_ani_durations) {
    return AnimationContext({std::move(chunks_surfaces)}, 0, pal_ani_durations);
}

}  // namespace

Drawer::Drawer(Gtk::Widget* draw_area_, const lanternox_files::Dbg* dbg, int pal_ani_durations_,
               ChunkSurfaces chunks_surfaces)
    : draw_area(draw_area_),
      width_in_chunks(static_cast<int>(DBG_WIDTH_AND_HEIGHT)),
      height_in_chunks(static_cast<int>(DBG_WIDTH_AND_HEIGHT)),
      tiling_width(static_cast<int>(DBG_TILING_DIM)),
      tiling_height(static_cast<int>(DBG_TILING_DIM)),
      animation_context(make_bg_context({}, pal_ani_durations_)),
      selection_plugin(TILE, TILE,
                       [this](const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y) {
                           selection_draw_callback(ctx, x, y);
                       }),
      tile_grid_plugin(TILE, TILE),
      chunk_grid_plugin(CHUNK, CHUNK, GridColor{0.15, 0.15, 0.15, 0.25}) {
    reset(dbg, pal_ani_durations_, std::move(chunks_surfaces));
    if (draw_area) draw_area->add_destroy_notify_callback(this, &Drawer::on_draw_area_destroyed);
}

Drawer::~Drawer() {
    timer.disconnect();
    draw_connection.disconnect();
    if (draw_area) draw_area->remove_destroy_notify_callback(this);
}

void* Drawer::on_draw_area_destroyed(void* data) {
    auto* drawer = static_cast<Drawer*>(data);
    drawer->draw_area = nullptr;
    drawer->drawing_is_active = false;
    return nullptr;
}

void Drawer::reset(const lanternox_files::Dbg* dbg, int pal_ani_durations_, ChunkSurfaces chunks_surfaces) {
    mappings = dbg ? dbg->mappings : std::vector<uint16_t>{};
    pal_ani_durations = pal_ani_durations_;
    animation_context = make_bg_context(std::move(chunks_surfaces), pal_ani_durations);
}

void Drawer::start() {
    drawing_is_active = true;
    if (!draw_area) return;
    if (auto* area = dynamic_cast<Gtk::DrawingArea*>(draw_area); area && !draw_connection.connected()) {
        draw_connection =
            area->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& ctx) { return draw(ctx); });
    }
    draw_area->queue_draw();
    // A second start keeps the running timer: two would step the animation twice a tick.
    if (!timer.connected()) {
        timer = Glib::signal_timeout().connect(sigc::mem_fun(*this, &Drawer::tick), tiled_img::TICK_MS);
    }
}

void Drawer::stop() {
    drawing_is_active = false;
}

bool Drawer::tick() {
    // The page that showed the widget was taken down; the widget is not ours to destroy.
    if (!draw_area || !draw_area->get_parent()) {
        drawing_is_active = false;
        timer.disconnect();
        return false;
    }
    animation_context.advance();
    if (EventManager::instance().get_if_main_window_has_focus()) draw_area->queue_draw();
    if (!drawing_is_active) timer.disconnect();
    return drawing_is_active;
}

Cairo::RefPtr<Cairo::ImageSurface> Drawer::chunk_surface(const AnimationContext::Frame& frame, size_t chunk) const {
    if (chunk == 0 || frame.empty() || chunk >= frame.front().size()) return {};
    return frame.front()[chunk];
}

bool Drawer::draw(const Cairo::RefPtr<Cairo::Context>& ctx, bool do_translates) {
    ctx->save();
    ctx->set_antialias(Cairo::ANTIALIAS_NONE);
    ctx->scale(scale, scale);
    const double width = width_in_chunks * tiling_width * TILE;
    const double height = height_in_chunks * tiling_height * TILE;
    if (use_pink_bg) {
        ctx->set_source_rgb(1, 0, 1);
    } else {
        ctx->set_source_rgb(0, 0, 0);
    }
    ctx->rectangle(0, 0, width, height);
    ctx->fill();

    const auto frame = animation_context.current();
    const size_t row_length = width_in_chunks > 0 ? static_cast<size_t>(width_in_chunks) : 1;
    const double chunk_w = tiling_width * TILE;
    const double chunk_h = tiling_height * TILE;
    // Only the chunks inside the clip (the part of a zoomed map that is on screen) are painted.
    double clip_x1 = 0;
    double clip_y1 = 0;
    double clip_x2 = 0;
    double clip_y2 = 0;
    ctx->get_clip_extents(clip_x1, clip_y1, clip_x2, clip_y2);
    for (size_t i = 0; i < mappings.size(); ++i) {
        const double x = do_translates ? static_cast<double>(i % row_length) * chunk_w : 0;
        const double y = do_translates ? static_cast<double>(i / row_length) * chunk_h : 0;
        if (x >= clip_x2 || y >= clip_y2 || x + chunk_w <= clip_x1 || y + chunk_h <= clip_y1) continue;
        if (const auto surface = chunk_surface(*frame, mappings[i])) {
            // Each chunk is filled within its own square: painting would cover the whole clip.
            ctx->set_source(surface, x, y);
            ctx->get_source_for_surface()->set_filter(Cairo::FILTER_NEAREST);
            ctx->rectangle(x, y, surface->get_width(), surface->get_height());
            ctx->fill();
        }
    }

    // The brush and the grids cover what the widget asks for, in unscaled pixels.
    int requested_w = -1;
    int requested_h = -1;
    if (draw_area) draw_area->get_size_request(requested_w, requested_h);
    const double size_w = std::floor(requested_w / scale);
    const double size_h = std::floor(requested_h / scale);
    selection_plugin.set_size(chunk_w, chunk_h);
    selection_plugin.draw(ctx, size_w, size_h, mouse_x, mouse_y);
    if (draw_tile_grid) tile_grid_plugin.draw(ctx, size_w, size_h, mouse_x, mouse_y);
    if (draw_chunk_grid) chunk_grid_plugin.draw(ctx, size_w, size_h, mouse_x, mouse_y);
    ctx->restore();
    return true;
}

void Drawer::selection_draw_callback(const Cairo::RefPtr<Cairo::Context>& ctx, double x, double y) {
    if (interaction_chunks_selected_id < 0) return;
    const auto frame = animation_context.current();
    const auto surface = frame->empty() || static_cast<size_t>(interaction_chunks_selected_id) >= frame->front().size()
                             ? Cairo::RefPtr<Cairo::ImageSurface>()
                             : frame->front()[static_cast<size_t>(interaction_chunks_selected_id)];
    if (!surface) return;
    ctx->set_source(surface, x, y);
    ctx->get_source_for_surface()->set_filter(Cairo::FILTER_NEAREST);
    ctx->rectangle(x, y, surface->get_width(), surface->get_height());
    ctx->fill();
}

DrawerCellRenderer::DrawerCellRenderer(Gtk::Widget* icon_view, int durations, ChunkSurfaces chunks_surfaces)
    : Glib::ObjectBase("LxDungeonBgDrawerCellRenderer"),
      Drawer(icon_view, nullptr, durations, std::move(chunks_surfaces)),
      Gtk::CellRenderer(),
      chunkidx_property(*this) {}

DrawerCellRenderer::ChunkIdxProperty::ChunkIdxProperty(Glib::Object& object) : Glib::PropertyBase(object, G_TYPE_INT) {
    static_cast<Glib::Value<int>&>(value_).set(0);
    if (!lookup_property("chunkidx")) {
        install_property(g_param_spec_int("chunkidx", "", "", 0, MAX_CHUNKIDX, 0, G_PARAM_READWRITE));
    }
}

int DrawerCellRenderer::ChunkIdxProperty::get_value() const {
    return static_cast<const Glib::Value<int>&>(value_).get();
}

int DrawerCellRenderer::cell_size() const {
    return static_cast<int>(DPCI_TILE_DIM * 3 * scale);
}

void DrawerCellRenderer::get_preferred_width_vfunc(Gtk::Widget&, int& minimum_width, int& natural_width) const {
    minimum_width = natural_width = cell_size();
}

void DrawerCellRenderer::get_preferred_height_vfunc(Gtk::Widget&, int& minimum_height, int& natural_height) const {
    minimum_height = natural_height = cell_size();
}

void DrawerCellRenderer::render_cell(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Rectangle& cell_area,
                                     bool selected) {
    cr->save();
    cr->rectangle(cell_area.get_x(), cell_area.get_y(), cell_area.get_width(), cell_area.get_height());
    cr->clip();
    cr->translate(cell_area.get_x(), cell_area.get_y());
    const int chunk = chunkidx_property.get_value();
    // A number no chunk can have draws only the backdrop.
    if (chunk >= 0 && chunk <= 0xffff) {
        mappings.assign(1, static_cast<uint16_t>(chunk));
    } else {
        mappings.clear();
    }
    draw(cr, false);
    if (selected) {
        cr->set_source_rgba(0, 0, 1, 0.3);
        cr->rectangle(0, 0, width_in_chunks * tiling_width * TILE, height_in_chunks * tiling_height * TILE);
        cr->fill();
    }
    cr->restore();
}

void DrawerCellRenderer::render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget&, const Gdk::Rectangle&,
                                      const Gdk::Rectangle& cell_area, Gtk::CellRendererState flags) {
    render_cell(cr, cell_area, (flags & Gtk::CELL_RENDERER_SELECTED) != 0);
}

}  // namespace lanternox::dungeon_graphics
