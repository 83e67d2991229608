/*
 * A modal dialog in which the user drags a script's position marks over the scene, which a Drawer
 * draws on a chosen map background. The constructor loads the template, wraps each of the caller's
 * marks in a handle that owns nothing, and connects the pointer and toolbar signals. run_dialog
 * makes the Drawer and SceneBackground the first time it runs, shows the dialog, and copies the
 * old marks back unless the answer is OK. Pointer events pass through press_at, move_to and
 * release: a press picks the mark under the pointer, moving past a threshold starts a drag, and
 * the release writes the drop into the mark. One scale factor is shared by the canvas size
 * request, the Drawer and the conversion from pixels to map positions.
 */
#include "lanternox/module/script/widget/pos_mark_editor.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/infobar.h>
#include <gtkmm/toggletoolbutton.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/window.h>

#include <cmath>
#include <stdexcept>

#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/map_bg/module.h"
#include "lanternox/module/script/module.h"
#include "lanternox/module/script/widget/scene_background.h"
#include "lanternox_files/core/i18n.h"
#include "roamscript/source_map_position_mark.h"

namespace lanternox::script {

namespace {

// Used both for the drag threshold and to turn the dragged position into tiles.
constexpr int MARK_TILE = 8;  // the map tile edge in pixels
// Where the drawn map starts inside the canvas's event box.
constexpr double MARK_CANVAS_OFFSET = 4;

// Loaded once per process, on the first call, and shared by every dialog.
const LocalePatchedGtkTemplate& pos_mark_editor_template() {
    static const LocalePatchedGtkTemplate file("widget/script/pos_mark_editor.ui");
    return file;
}

}  // namespace

LxPosMarkEditorDialog::LxPosMarkEditorDialog(std::shared_ptr<lanternox_files::Ssa> ssa_, Gtk::Window& parent,
                                             std::shared_ptr<SpriteProvider> sprite_provider_,
                                             lanternox_files::Pmd2ScriptLevel level_,
                                             map_bg::MapBgModule& map_bg_module_, ScriptModule& script_module_,
                                             std::vector<roamscript::SourceMapPositionMark>& pos_marks_,
                                             std::size_t pos_mark_to_edit_)
    : ssa(std::move(ssa_)),
      sprite_provider(std::move(sprite_provider_)),
      level(std::move(level_)),
      map_bg_module(map_bg_module_),
      script_module(script_module_),
      pos_marks(pos_marks_),
      pos_mark_to_edit(pos_mark_to_edit_) {
    // Checked before anything is loaded, so the index is valid for both pos_marks and
    // mark_handles, which get one handle per mark.
    if (pos_mark_to_edit >= pos_marks.size()) throw std::out_of_range("The position mark to edit is not among the marks.");
    builder = pos_mark_editor_template().load();
    window = builder_get_assert<Gtk::Dialog>(builder, "LxPosMarkEditorDialog");
    if (window == nullptr) throw std::logic_error("The position-mark editor's template has no dialog.");
    ssa_draw = builder_get_assert<Gtk::DrawingArea>(builder, "ssa_draw");
    ssa_draw_event = builder_get_assert<Gtk::EventBox>(builder, "ssa_draw_event");
    tool_scene_grid = builder_get_assert<Gtk::ToggleToolButton>(builder, "tool_scene_grid");
    editor_rest_room_note = builder_get_assert<Gtk::InfoBar>(builder, "editor_rest_room_note");
    // Keeps the dialog above its parent window and ties its lifetime to it.
    window->set_transient_for(parent);
    window->set_attached_to(parent);
    window->set_title(lanternox_files::_("Edit Position Marks"));

    // The drawer finds marks by identity: handles on the caller's marks, which own nothing, so
    // that a drop moves the caller's mark itself.
    for (auto& mark : pos_marks) mark_handles.emplace_back(PositionMarkPtr(), &mark);

    // The event box receives pointer motion and button events only with these masks. Each handler
    // returns false, so the event still reaches the other handlers.
    ssa_draw_event->add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    ssa_draw_event->signal_button_press_event().connect([this](GdkEventButton* event) {
        // GTK also reports double and triple clicks as their own event types; only plain presses
        // start a selection.
        if (event->type == GDK_BUTTON_PRESS) press_at(event->x, event->y, event->button);
        return false;
    });
    ssa_draw_event->signal_motion_notify_event().connect([this](GdkEventMotion* event) {
        move_to(event->x, event->y);
        return false;
    });
    ssa_draw_event->signal_button_release_event().connect([this](GdkEventButton* event) {
        release(event->button);
        return false;
    });
    Gtk::ToolButton* zoom = nullptr;
    zoom = builder_get_assert<Gtk::ToolButton>(builder, "tool_scene_zoom_in");
    zoom->signal_clicked().connect([this] { zoom_in(); });
    zoom = builder_get_assert<Gtk::ToolButton>(builder, "tool_scene_zoom_out");
    zoom->signal_clicked().connect([this] { zoom_out(); });
    // Before the first run there is no drawer, so a toggle only redraws; run_dialog reads the
    // button's state when it starts.
    tool_scene_grid->signal_toggled().connect([this] {
        if (drawer) drawer->set_draw_tile_grid(tool_scene_grid->get_active());
        ssa_draw->queue_draw();
    });
}

LxPosMarkEditorDialog::~LxPosMarkEditorDialog() {
    // Drawing is switched off before the window, and the canvas with it, is destroyed.
    if (drawer) drawer->drawing_is_active = false;
    // The canvas goes first: the drawer stays connected to it until then.
    safe_destroy(window);
    window = nullptr;
    // The drawer and background are released only after the window is gone.
    drawer.reset();
    bg.reset();
}

Gtk::Widget* LxPosMarkEditorDialog::child(const char* id) const {
    return builder_get_assert<Gtk::Widget>(builder, id);
}

int LxPosMarkEditorDialog::run_dialog() {
    window->set_title(lanternox_files::_("Edit Position Marks"));
    // What the marks were, put back unless the user confirms.
    const std::vector<roamscript::SourceMapPositionMark> before = pos_marks;

    // The drawer, in position-mark mode; made once, as it stays connected to the canvas.
    if (!drawer) {
        drawer = std::make_unique<Drawer>(
            ssa_draw, ssa, [](int) { return std::string(); }, sprite_provider);
        drawer->add_position_marks(mark_handles);
        drawer->edit_position_marks();
        drawer->start();
    }
    drawer->drawing_is_active = true;
    // The mark being edited is selected in the drawer, but `selected` is cleared, so nothing drags
    // until the user presses on a mark.
    drawer->set_selected(mark_handles.at(pos_mark_to_edit));
    selected.reset();
    drawer->set_draw_tile_grid(tool_scene_grid->get_active());

    // The note bar with the overlay, and the background list, as on the scene page.
    if (!bg) {
        auto* toggle = builder_get_assert<Gtk::Button>(builder, "btn_toggle_overlay_rendering");
        auto* choice = builder_get_assert<Gtk::ComboBox>(builder, "tool_choose_map_bg_cb");
        bg = std::make_unique<SceneBackground>(script_module.get_project(), map_bg_module, level, *choice,
                                               editor_rest_room_note, *toggle, false, [this] { set_drawer_bg(); });
    }
    // Filling the choice makes a row active, which renders that background and calls set_drawer_bg
    // through the callback given above.
    bg->fill(static_cast<int>(level.mapid));

    // Sizes the canvas for the background now shown, or for none.
    update_scales();

    const int response = window->run();
    window->hide();
    // The copy is assigned back over the caller's list whether or not any drag happened.
    if (response != Gtk::RESPONSE_OK) pos_marks = before;
    // Clears the pointer state so that the next run starts with no press or drag.
    press_point.reset();
    dragging = false;
    if (drawer) drawer->drawing_is_active = false;
    return response;
}

// The callback the SceneBackground calls after a successful change; it resizes the canvas first,
// so the new surface is drawn at the new size.
void LxPosMarkEditorDialog::set_drawer_bg() {
    if (!drawer) return;
    update_scales();
    drawer->map_bg = bg->surface();
    ssa_draw->queue_draw();
}

void LxPosMarkEditorDialog::update_scales() {
    const int width = bg ? bg->width() : SceneBackground::SIZE_REQUEST_NONE;
    const int height = bg ? bg->height() : SceneBackground::SIZE_REQUEST_NONE;
    // nearbyint rounds a half to the even neighbour.
    ssa_draw->set_size_request(static_cast<int>(std::nearbyint(width * scale_factor)),
                               static_cast<int>(std::nearbyint(height * scale_factor)));
    if (drawer) drawer->set_scale(scale_factor);
    ssa_draw->queue_draw();
}

void LxPosMarkEditorDialog::zoom_in() {
    // Each step doubles or halves the factor and recomputes the size request and the drawer's
    // scale.
    scale_factor *= 2;
    update_scales();
}

void LxPosMarkEditorDialog::zoom_out() {
    scale_factor /= 2;
    update_scales();
}

// Removes the canvas offset, undoes the zoom and truncates toward zero. At scale 2, x = 20 gives
// (20 − 4) / 2 = 8, and x = 3 gives −0.5, which truncates to 0.
std::pair<int, int> LxPosMarkEditorDialog::map_position(double x, double y) const {
    return {static_cast<int>(std::trunc((x - MARK_CANVAS_OFFSET) / scale_factor)),
            static_cast<int>(std::trunc((y - MARK_CANVAS_OFFSET) / scale_factor))};
}

void LxPosMarkEditorDialog::press_at(double x, double y, guint button) {
    if (!drawer) return;
    // Only the left button selects; other buttons only cause a redraw.
    if (button == 1) {
        dragging = false;
        press_point = std::make_pair(static_cast<int>(x), static_cast<int>(y));
        const auto [mx, my] = map_position(x, y);
        drawer->set_mouse_position(mx, my);
        // Any drag left from before ends before the mark under the pointer is looked up. Pressing
        // on empty canvas clears the selection in the drawer.
        drawer->end_drag();
        selected = drawer->get_pos_mark_under_mouse();
        drawer->set_selected(selected ? SceneEntity(selected) : SceneEntity(std::monostate{}));
    }
    ssa_draw->queue_draw();
}

void LxPosMarkEditorDialog::move_to(double x, double y) {
    if (!drawer) return;
    const auto [mx, my] = map_position(x, y);
    drawer->set_mouse_position(mx, my);
    // The drag starts only when the pointer has moved more than half a tile, zoomed, along either
    // axis from the press. At scale 2 that is 8 pixels.
    if (selected && press_point && !dragging) {
        const double threshold = MARK_TILE / 2.0 * scale_factor;
        if (std::abs(x - press_point->first) > threshold || std::abs(y - press_point->second) > threshold) {
            dragging = true;
            const auto [px, py] = map_position(press_point->first, press_point->second);
            // The drag position is the press point in map pixels minus the mark's own pixel
            // position, so the mark keeps its place under the pointer.
            drawer->set_drag_position(px - static_cast<int>(selected->x_with_offset() * MARK_TILE),
                                      py - static_cast<int>(selected->y_with_offset() * MARK_TILE));
        }
    }
    ssa_draw->queue_draw();
}

void LxPosMarkEditorDialog::release(guint button) {
    if (!drawer) return;
    // Only a left-button release that ends a drag changes the mark; a press without movement only
    // selects.
    if (button == 1 && selected && dragging) {
        const auto [x, y] = drawer->get_current_drag_entity_pos();
        double tx = x / MARK_TILE;
        double ty = y / MARK_TILE;
        // Negative positions are raised to 0 before the conversion to the unsigned 16-bit fields.
        if (tx < 0) tx = 0;
        if (ty < 0) ty = 0;
        drawer->end_drag();
        selected->x_relative = static_cast<uint16_t>(std::floor(tx));
        // The offset is 2 when the drop falls between whole tiles, and 0 otherwise.
        selected->x_offset = tx != std::floor(tx) ? 2 : 0;
        selected->y_relative = static_cast<uint16_t>(std::floor(ty));
        selected->y_offset = ty != std::floor(ty) ? 2 : 0;
    }
    // Any release, from any button, ends the press.
    press_point.reset();
    dragging = false;
    ssa_draw->queue_draw();
}

}  // namespace lanternox::script
