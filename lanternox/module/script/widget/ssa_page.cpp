/*
 * Builds and runs the scene editor page. create() instantiates the page from its template, and
 * build() resolves the scene's item data, level and map background module, wires the canvas, tools
 * and lists, and then makes the SceneBackground, whose changes resize the canvas and hand its
 * surface to the Drawer. Zoom, divider position and open list tab live in a class-wide state
 * shared by every scene page for the whole run, so a new page opens the way the last one left
 * them. The popovers and dialogs come from separate template files, loaded into the same builder
 * on first need through child().
 */
#include "lanternox/module/script/widget/ssa_page.h"

#include <giomm/themedicon.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/infobar.h>
#include <gtkmm/notebook.h>
#include <gtkmm/paned.h>
#include <gtkmm/popover.h>
#include <gtkmm/radiotoolbutton.h>
#include <gtkmm/toggletoolbutton.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <tuple>

#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/map_bg/module.h"
#include "lanternox/module/script/module.h"
#include "lanternox/module/script/widget/ssa_page_helpers.h"
#include "lanternox/module/script/widget/ssa_page_stores.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/level_list/level_list_bin.h"
#include "lanternox_files/ssa/ssa.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::script {

using lanternox_files::_;
using lanternox_files::SsaLayer;
using lanternox_files::SsaPerformer;
using lanternox_files::SsaTrigger;

namespace {

// The divider position used until some scene page moves the divider during this run.
constexpr int DEFAULT_PANED_POS = 800;

// The class-wide memory of the scene pages, for the whole run.
struct ClassState {
    // Each field stays empty until a page sets it; forget_class_state() empties all three again.
    std::optional<int> last_open_tab;
    std::optional<int> paned_pos;
    std::optional<double> last_scale_factor;
};

// A function-local static, made on first use and shared by every page.
ClassState& class_state() {
    static ClassState state;
    return state;
}

// GTK keeps the loaded icons of only the few dozen icons a program used last, and the page and
// the rest of the editor show more than that: without this, every opening loaded and recoloured
// the page's symbolic icons anew. Holding the theme's entries of the icons the page's images ask
// for keeps their loaded forms across openings; the images still name their icons and are coloured
// by their own style as before. A change of icon theme drops the held entries.
class HeldIcons {
public:
    // Holds the entries of the named icons of the images in `root` and below.
    void hold_images_of(Gtk::Widget& root) {
        // The theme belongs to the widget's screen. When it differs from the held one, the old
        // connection and entries are dropped first, so entries of two themes never mix.
        auto theme = Gtk::IconTheme::get_for_screen(root.get_screen());
        if (theme != held_theme) {
            changed.disconnect();
            infos.clear();
            held_theme = theme;
            changed = theme->signal_changed().connect([this] { infos.clear(); });
        }
        // Starts the walk at the underlying GTK widget of the page itself.
        hold_below(root.Gtk::Widget::gobj());
    }

private:
    // The icon, size, scale and lookup flags, as the images look their icons up.
    using Key = std::tuple<std::string, int, int, int>;

    // Walks the GTK widgets themselves, so that no wrappers are made for the tool buttons' inner
    // parts.
    void hold_below(GtkWidget* widget) {
        // gtk_container_forall also visits internal children, such as the images inside tool
        // buttons, which gtk_container_foreach skips.
        if (GTK_IS_IMAGE(widget)) hold(GTK_IMAGE(widget));
        if (GTK_IS_CONTAINER(widget)) {
            gtk_container_forall(
                GTK_CONTAINER(widget),
                [](GtkWidget* child, gpointer self) { static_cast<HeldIcons*>(self)->hold_below(child); }, this);
        }
    }

    void hold(GtkImage* image) {
        // Only images showing a named icon are held; images holding a pixbuf, a GIcon or nothing
        // are skipped.
        if (gtk_image_get_storage_type(image) != GTK_IMAGE_ICON_NAME) return;
        const gchar* name = nullptr;
        GtkIconSize icon_size = GTK_ICON_SIZE_INVALID;
        gtk_image_get_icon_name(image, &name, &icon_size);
        if (name == nullptr) return;
        // A pixel size of -1 means none is set. In that case the size comes from the image's icon
        // size, taking the smaller side, for example 16 for a 16×16 size. An icon size that GTK
        // cannot look up is skipped.
        int size = gtk_image_get_pixel_size(image);
        int flags = GTK_ICON_LOOKUP_USE_BUILTIN;
        if (size != -1) {
            flags |= GTK_ICON_LOOKUP_FORCE_SIZE;
        } else {
            int width = 0;
            int height = 0;
            if (!gtk_icon_size_lookup(icon_size, &width, &height)) return;
            size = std::min(width, height);
        }
        auto* widget = GTK_WIDGET(image);
        // Direction is part of the key because right-to-left lookups can pick different icons.
        flags |= gtk_widget_get_direction(widget) == GTK_TEXT_DIR_RTL ? GTK_ICON_LOOKUP_DIR_RTL : GTK_ICON_LOOKUP_DIR_LTR;
        const int scale = gtk_widget_get_scale_factor(widget);
        Key key{name, size, scale, flags};
        // An icon seen before, at the same size, scale and flags, is not looked up again.
        if (infos.contains(key)) return;
        // Held by both ways an icon is looked up: by its name alone, and as a themed icon of the
        // name without the default fallbacks. An icon the theme lacks is remembered as such.
        const auto lookup_flags = static_cast<Gtk::IconLookupFlags>(flags);
        infos.emplace(std::move(key), std::pair{held_theme->lookup_icon(name, size, scale, lookup_flags),
                                                held_theme->lookup_icon(Gio::ThemedIcon::create(name, false), size,
                                                                        scale, lookup_flags)});
    }

    // The theme the entries belong to; the change signal of this theme empties infos.
    Glib::RefPtr<Gtk::IconTheme> held_theme;
    sigc::connection changed;
    std::map<Key, std::pair<Gtk::IconInfo, Gtk::IconInfo>> infos;
};

// One holder for all pages, so icons stay held after a page is destroyed.
HeldIcons& held_icons() {
    static HeldIcons icons;
    return icons;
}

}  // namespace

LxScriptSsaPage* LxScriptSsaPage::create(ScriptModule& module, const ItemData& item_data) {
    // The template is prepared once and reused by every page.
    static const LocalePatchedGtkTemplate page_template("widget/script/ssa.ui");
    auto* page = page_template.instantiate<LxScriptSsaPage>(module, item_data);
    // The constructor keeps any error instead of throwing it, and create hands that error together
    // with the page to built_or_thrown.
    return built_or_thrown(page, page->construction_error);
}

// The resolver is class-wide for SceneBackground, so it affects every scene page and every
// position-mark editor that follows.
void LxScriptSsaPage::set_tileset_resolver(map_bg::MapTilesetResolver resolver) {
    SceneBackground::set_tileset_resolver(std::move(resolver));
}

// After this, the next page opens with the divider at 800, zoom 1.0, and whatever list tab the
// notebook itself starts on.
void LxScriptSsaPage::forget_class_state() {
    auto& state = class_state();
    state.last_open_tab.reset();
    state.paned_pos.reset();
    state.last_scale_factor.reset();
}

int LxScriptSsaPage::background_renderings() {
    return SceneBackground::renderings();
}

LxScriptSsaPage::LxScriptSsaPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder_,
                                 ScriptModule& module_, const ItemData& item_data_)
    : Gtk::Box(cobject), module(module_), builder(builder_), stores(std::make_unique<Stores>()) {
    // Any exception from build() is caught and stored in construction_error, so none leaves the
    // constructor.
    try {
        build(item_data_);
    } catch (...) {
        construction_error = std::current_exception();
    }
}

void LxScriptSsaPage::build(const ItemData& item_data_) {
    // Module, item data, the map background module and the static data.
    item_data = item_data_.record<SceneItemData>();
    // The item data must carry a scene record; otherwise there is no map, file or type to work
    // from.
    if (!item_data) throw std::invalid_argument("A scene page needs the item data of a scene.");
    // The cast gives null both when the project has no "map_bg" module and when that module is of
    // another type.
    map_bg_module = std::dynamic_pointer_cast<map_bg::MapBgModule>(module.get_project().get_module("map_bg"));
    if (!map_bg_module) throw std::logic_error("The scene page needs the map background module.");
    static_data = module.get_project().load_rom_data();
    mapname = item_data->map;
    filename = item_data->file;
    type = item_data->type;

    ssa_draw = builder_get_assert<Gtk::DrawingArea>(builder, "ssa_draw");
    ssa_draw_event = builder_get_assert<Gtk::EventBox>(builder, "ssa_draw_event");
    ssa_paned = builder_get_assert<Gtk::Paned>(builder, "ssa_paned");
    ssa_utility = builder_get_assert<Gtk::Notebook>(builder, "ssa_utility");
    tool_scene_grid = builder_get_assert<Gtk::ToggleToolButton>(builder, "tool_scene_grid");
    tool_scene_move = builder_get_assert<Gtk::RadioToolButton>(builder, "tool_scene_move");
    tool_choose_map_bg_cb = builder_get_assert<Gtk::ComboBox>(builder, "tool_choose_map_bg_cb");
    editor_rest_room_note = builder_get_assert<Gtk::InfoBar>(builder, "editor_rest_room_note");
    ssa_layers = builder_get_assert<Gtk::TreeView>(builder, "ssa_layers");
    ssa_actors = builder_get_assert<Gtk::TreeView>(builder, "ssa_actors");
    ssa_objects = builder_get_assert<Gtk::TreeView>(builder, "ssa_objects");
    ssa_performers = builder_get_assert<Gtk::TreeView>(builder, "ssa_performers");
    ssa_triggers = builder_get_assert<Gtk::TreeView>(builder, "ssa_triggers");
    ssa_events = builder_get_assert<Gtk::TreeView>(builder, "ssa_events");
    ovl_add_actor = builder_get_assert<Gtk::Popover>(builder, "ovl_add_actor");
    ovl_add_object = builder_get_assert<Gtk::Popover>(builder, "ovl_add_object");
    ovl_add_performer = builder_get_assert<Gtk::Popover>(builder, "ovl_add_performer");
    ovl_add_trigger = builder_get_assert<Gtk::Popover>(builder, "ovl_add_trigger");

    // The level of this map and its background.
    const auto& script_data = static_data->script_data;
    // The static level list is searched by name first. Only a name missing there is looked for in
    // the module's own level list, where the first entry with the name wins. When neither has it,
    // level stays empty and the background starts as "None".
    const auto by_name = script_data.level_list_by_name();
    if (auto found = by_name.find(mapname); found != by_name.end()) {
        level = found->second;
    } else if (module.has_level_list()) {
        for (const auto& candidate : module.get_level_list()->list) {
            if (candidate.name == mapname) {
                level = candidate;
                break;
            }
        }
    }

    // Zoom and a fresh sprite cache, so that every opening reloads the sprites.
    auto& state = class_state();
    // Starts at the zoom the last page left, or 1.0.
    scale_factor = CanvasScale(state.last_scale_factor.value_or(1.0));
    module.get_sprite_provider()->reset();

    // Divider and list page as the last scene page left them.
    ssa_paned->set_position(state.paned_pos.value_or(DEFAULT_PANED_POS));
    // The notebook's page is restored only once some scene page has switched tabs this run.
    if (state.last_open_tab) ssa_utility->set_current_page(*state.last_open_tab);
    // Both handlers write the class-wide state, so the last page to change a value decides what
    // the next page opens with.
    ssa_utility->signal_switch_page().connect(
        [](Gtk::Widget*, guint page_number) { class_state().last_open_tab = static_cast<int>(page_number); });
    ssa_paned->property_position().signal_changed().connect(
        [this] { class_state().paned_pos = ssa_paned->get_position(); });

    // The scene and its drawer.
    ssa = module.get_ssa(filename);
    // The drawer labels events with their short two-digit script numbers.
    drawer = std::make_unique<Drawer>(
        ssa_draw, ssa, [this](int index) { return get_event_script_name(index, true); }, module.get_sprite_provider());
    drawer->start();
    // The drawer takes its starting grid setting from the toggle's state in the template.
    drawer->set_draw_tile_grid(tool_scene_grid->get_active());

    // Handlers connected in code.
    ssa_draw_event->add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    ssa_draw_event->signal_button_press_event().connect(
        sigc::mem_fun(*this, &LxScriptSsaPage::on_ssa_draw_event_button_press_event));
    ssa_draw_event->signal_motion_notify_event().connect(
        sigc::mem_fun(*this, &LxScriptSsaPage::on_ssa_draw_event_motion_notify_event));
    ssa_draw_event->signal_button_release_event().connect(
        sigc::mem_fun(*this, &LxScriptSsaPage::on_ssa_draw_event_button_release_event));
    auto connect_tool = [this](const char* id, const std::function<void()>& handler) {
        auto* button = builder_get_assert<Gtk::ToolButton>(builder, id);
        button->signal_clicked().connect(handler);
    };
    connect_tool("tool_scene_zoom_in", [this] { zoom_in(); });
    connect_tool("tool_scene_zoom_out", [this] { zoom_out(); });
    connect_tool("tool_scene_goto_bg", [this] { on_tool_scene_goto_bg_clicked(); });
    connect_tool("tool_sector_add", [this] { on_tool_sector_add_clicked(); });
    connect_tool("tool_sector_remove", [this] { on_tool_sector_remove_clicked(); });
    connect_tool("tool_events_add", [this] { on_tool_events_add_clicked(); });
    connect_tool("tool_events_edit", [this] { on_tool_events_edit_clicked(); });
    connect_tool("tool_events_remove", [this] { on_tool_events_remove_clicked(); });
    tool_scene_grid->signal_toggled().connect([this] {
        drawer->set_draw_tile_grid(tool_scene_grid->get_active());
        queue_canvas_redraw();
    });
    // Each radio tool button is paired with the interaction mode it switches to.
    const std::pair<const char*, InteractionMode> modes[] = {
        {"tool_scene_move", InteractionMode::SELECT},
        {"tool_scene_add_actor", InteractionMode::PLACE_ACTOR},
        {"tool_scene_add_object", InteractionMode::PLACE_OBJECT},
        {"tool_scene_add_performer", InteractionMode::PLACE_PERFORMER},
        {"tool_scene_add_trigger", InteractionMode::PLACE_TRIGGER},
    };
    for (const auto& [id, mode] : modes) {
        auto* button = builder_get_assert<Gtk::RadioToolButton>(builder, id);
        button->signal_toggled().connect([this, button, mode = mode] { on_tool_toggled(button, mode); });
    }
    init_tree_views();

    // The dungeon-tile overlay of levels the game draws with a dungeon tileset.
    auto* toggle_overlay = builder_get_assert<Gtk::Button>(builder, "btn_toggle_overlay_rendering");
    // Made after the drawer, so set_drawer_bg finds a drawer when fill() renders.
    // editor_rest_room_note is passed by reference, and the background may destroy it and set it
    // to null. Passing true shares rendered backgrounds with the other scene pages through their
    // cache.
    background = std::make_unique<SceneBackground>(module.get_project(), *map_bg_module, level, *tool_choose_map_bg_cb,
                                                   editor_rest_room_note, *toggle_overlay, true,
                                                   [this] { set_drawer_bg(); });

    // Lists and choices; choosing the background renders it.
    suppress_events = true;
    // The level's map id picks the background; a missing level gives -1, which selects "None".
    background->fill(level ? static_cast<int>(level->mapid) : -1);
    init_events_list();
    init_file_lists();
    init_lists();
    suppress_events = false;

    // Sizes the canvas for the background that fill() drew and passes the zoom to the drawer.
    update_scales();
    // When shown, the tool buttons have made their images at their toolbars' sizes.
    signal_map().connect([this] { held_icons().hold_images_of(*this); });
}

LxScriptSsaPage::~LxScriptSsaPage() {
    on_self_destroy();
}

void LxScriptSsaPage::on_self_destroy() {
    // Stops the drawer from drawing before the widgets it uses are destroyed.
    if (drawer) drawer->drawing_is_active = false;
    // Each pointer is set to null right after it is destroyed, so no field keeps pointing at a
    // destroyed popover or dialog.
    for (Gtk::Popover** popover : {&po_actor, &po_object, &po_performer, &po_trigger, &ovl_add_actor, &ovl_add_object,
                                   &ovl_add_performer, &ovl_add_trigger}) {
        safe_destroy(*popover);
        *popover = nullptr;
    }
    currently_open_popover = nullptr;
    safe_destroy(dialog_event);
    dialog_event = nullptr;
    safe_destroy(generic_input_dialog);
    generic_input_dialog = nullptr;
}

// Only "type" has a presence text; every other field gives none.
std::optional<std::string> LxScriptSsaPage::presence_text(std::string_view field) const {
    if (field == "type") return type;
    return std::nullopt;
}

void LxScriptSsaPage::ensure_dialogs() const {
    // A non-null dialog_event means the dialogs file has already been loaded into the builder.
    if (dialog_event != nullptr) return;
    // Few openings of the page use them, and building them is a good part of building the page.
    static const LocalePatchedGtkTemplate dialogs("widget/script/ssa_dialogs.ui");
    // Loaded into the page's own builder, so later lookups by id find these widgets next to the
    // page's own.
    builder->add_from_file(dialogs.path().string());
    dialog_event = builder_get_assert<Gtk::Dialog>(builder, "dialog_event");
    builder_get_assert(builder, "generic_input_dialog", generic_input_dialog);
}

void LxScriptSsaPage::ensure_popovers() {
    // po_actor marks all four popovers, since they are loaded together.
    if (po_actor != nullptr) return;
    // Only selecting an entity shows one, and they are about half of the page's widgets.
    static const LocalePatchedGtkTemplate popovers("widget/script/ssa_popovers.ui");
    builder->add_from_file(popovers.path().string());
    po_actor = builder_get_assert<Gtk::Popover>(builder, "po_actor");
    po_object = builder_get_assert<Gtk::Popover>(builder, "po_object");
    po_performer = builder_get_assert<Gtk::Popover>(builder, "po_performer");
    po_trigger = builder_get_assert<Gtk::Popover>(builder, "po_trigger");
    // The popovers are initialized only once they exist.
    init_popovers();
}

Gtk::Widget* LxScriptSsaPage::child(const char* id) const {
    // An id the builder does not hold yet triggers loading the file it belongs to. Ids starting
    // with "po_" load the popovers, and any other id loads the dialogs. For example, the first
    // child("po_trigger") loads the popovers. An id found in neither file still fails in the
    // lookup below.
    if (gtk_builder_get_object(builder->gobj(), id) == nullptr) {
        // The page itself is never const: a const page is only a const view of it.
        if (std::string_view(id).starts_with("po_")) {
            const_cast<LxScriptSsaPage*>(this)->ensure_popovers();
        } else {
            ensure_dialogs();
        }
    }
    return builder_get_assert<Gtk::Widget>(builder, id);
}

// --- Background ------------------------------------------------------------------------------

void LxScriptSsaPage::set_drawer_bg() {
    // Returns early when there is no drawer yet. Otherwise the canvas asks for the background's
    // size times the zoom, for example 500×500 at 0.5 giving 250×250, and the drawer gets the new
    // surface.
    if (!drawer) return;
    ssa_draw->set_size_request(static_cast<int>(std::nearbyint(background->width() * scale_factor)),
                               static_cast<int>(std::nearbyint(background->height() * scale_factor)));
    drawer->map_bg = background->surface();
    queue_canvas_redraw();
}

void LxScriptSsaPage::on_tool_scene_goto_bg_clicked() {
    // Opens the map background with the id currently drawn, which is -1 while "None" is chosen.
    module.get_project().request_open(OpenRequest(REQUEST_TYPE_MAP_BG, ItemData(static_cast<int64_t>(background->mapbg_id()))));
}

// --- Zoom and tools --------------------------------------------------------------------------

void LxScriptSsaPage::update_scales() {
    // nearbyint rounds a half to the even neighbour.
    ssa_draw->set_size_request(static_cast<int>(std::nearbyint(background->width() * scale_factor)),
                               static_cast<int>(std::nearbyint(background->height() * scale_factor)));
    // For example, a width of 333 at zoom 0.5 is 166.5, which rounds to 166. The drawer gets the
    // same factor, so its drawing fits the requested size.
    if (drawer) drawer->set_scale(scale_factor);
    queue_canvas_redraw();
}

void LxScriptSsaPage::zoom_in() {
    // Doubling, for example from 1.0 to 2.0, is remembered so that the next page opens at the same
    // zoom.
    scale_factor *= 2;
    class_state().last_scale_factor = scale_factor.value();
    update_scales();
}

void LxScriptSsaPage::zoom_out() {
    // Halving, for example from 1.0 to 0.5, is also remembered for the next page.
    scale_factor /= 2;
    class_state().last_scale_factor = scale_factor.value();
    update_scales();
}

void LxScriptSsaPage::on_tool_toggled(Gtk::RadioToolButton* button, InteractionMode mode) {
    // The button that goes off is told first; only the one that comes on sets the mode.
    if (!button->get_active() || !drawer) return;
    // A placing tool clears the current selection; the move tool keeps it.
    if (mode != InteractionMode::SELECT) select(std::monostate{}, std::nullopt);
    drawer->interaction_mode = mode;
    // The hint of a placing tool shows below its button until the pointer reaches the canvas.
    hide_place_hints();
    Gtk::Popover* hint = mode == InteractionMode::PLACE_ACTOR       ? ovl_add_actor
                         : mode == InteractionMode::PLACE_OBJECT    ? ovl_add_object
                         : mode == InteractionMode::PLACE_PERFORMER ? ovl_add_performer
                         : mode == InteractionMode::PLACE_TRIGGER   ? ovl_add_trigger
                                                                    : nullptr;
    // A hint is shown only when the button is on screen; an unmapped button has no place to point
    // it at.
    if (hint && button->get_mapped()) {
        hint->set_relative_to(*button);
        hint->popup();
    }
}

void LxScriptSsaPage::queue_canvas_redraw() {
    ssa_draw->queue_draw();
}

void LxScriptSsaPage::mark_modified() {
    // The module is told the map, type and file of this scene.
    module.mark_as_modified(mapname, type, filename);
}

// --- Names -----------------------------------------------------------------------------------

std::string LxScriptSsaPage::get_talk_script_name(int script_id) const {
    // Script id -1 means "None" for every scene type.
    if (script_id == -1) return _("None");
    const auto& scripts = item_data->scripts;
    // A scene of type "ssa" has a single script, which script id 0 names. For other types, a
    // script matches when the two digits before its last four characters give the id, for example
    // "enter12.ssb" for 12.
    if (type == "ssa") {
        if (scripts.empty()) return _("???");
        if (script_id > 0) return lanternox_files::f("?INVALID? {script_id}", fmt::arg("script_id", script_id));
        return scripts.front();
    }
    for (const auto& script : scripts) {
        if (script_id_number(script) == script_id) return script;
    }
    return _("???");
}

std::string LxScriptSsaPage::get_event_script_name(int64_t index, bool short_form) const {
    if (index < 0 || static_cast<size_t>(index) >= ssa->triggers.size()) return "??? " + std::to_string(index);
    const std::string name = get_talk_script_name(ssa->triggers[static_cast<size_t>(index)]->script_id);
    // The short form is the two-digit number, for example "12" for "enter12.ssb".
    return short_form ? script_id_text(name) : name;
}

std::string LxScriptSsaPage::script_id_text(const std::string& file_name) {
    if (file_name.size() < 6) return "??";
    const std::string digits = file_name.substr(file_name.size() - 6, 2);
    return script_id_number(file_name) < 0 ? "??" : digits;
}

int LxScriptSsaPage::script_id_number(const std::string& file_name) {
    if (file_name.size() < 6) return -1;
    const std::string digits = file_name.substr(file_name.size() - 6, 2);
    if (!std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) return -1;
    // Only two ASCII digits reach stoi, so the result is always between 0 and 99, for example 7
    // for "07".
    return std::stoi(digits);
}

int LxScriptSsaPage::scene_script_number(const std::string& file_name) const {
    // A scene of type "ssa" always counts as script 0, whatever its file name is.
    return type == "ssa" ? 0 : script_id_number(file_name);
}

std::string LxScriptSsaPage::get_layer_content_string(const SsaLayer& layer) const {
    const size_t a = layer.actors.size();
    const size_t o = layer.objects.size();
    const size_t p = layer.performers.size();
    const size_t t = layer.events.size();
    if (a == 0 && o == 0 && p == 0 && t == 0) return "empty";
    // For example, 2 actors and 1 event give "2 acts, 1 trgs". With actors only, "3 acts, " loses
    // its trailing comma and space to become "3 acts".
    std::string out;
    if (a > 0) out += lanternox_files::f("{len_actors} acts, ", fmt::arg("len_actors", a));
    if (o > 0) out += lanternox_files::f("{len_objects} objs, ", fmt::arg("len_objects", o));
    if (p > 0) out += lanternox_files::f("{len_performers} prfs, ", fmt::arg("len_performers", p));
    if (t > 0) out += lanternox_files::f("{len_triggers} trgs", fmt::arg("len_triggers", t));
    while (!out.empty() && (out.back() == ',' || out.back() == ' ')) out.pop_back();
    return out;
}

std::string LxScriptSsaPage::sector_label(size_t number, const SsaLayer& layer) const {
    return "Sector " + std::to_string(number) + " (" + get_layer_content_string(layer) + ")";
}

std::string LxScriptSsaPage::sector_label(size_t sector) const {
    // at() throws for a sector number that the scene does not have.
    return sector_label(sector, *ssa->layer_list.at(sector));
}

std::string LxScriptSsaPage::performer_name(const SsaPerformer& performer) const {
    // Performers have no names, so their type number stands in as the label.
    return lanternox_files::f("Type {performer_type}", fmt::arg("performer_type", performer.type));
}

std::string LxScriptSsaPage::event_choice_label(const SsaTrigger& event) const {
    // Labels an event as its script's name and its routine's name, joined by " / ".
    return get_talk_script_name(event.script_id) + " / " + event.coroutine.name;
}

}  // namespace lanternox::script
