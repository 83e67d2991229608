#include "lanternox/module/script/widget/scene_background.h"

#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/infobar.h>
#include <gtkmm/liststore.h>
#include <gtkmm/window.h>

#include <stdexcept>
#include <vector>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/mapbg_util/map_tileset_overlay.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/map_bg/module.h"
#include "lanternox/module/map_bg/rest_room_renderer.h"
#include "lanternox/module/map_bg/scene_bg_cache.h"
#include "lanternox_files/bg_list/bg_list.h"
#include "lanternox_files/bma/bma.h"
#include "lanternox_files/bpl/bpl.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::script {

namespace {

constexpr int BG_TILE = 8;  // the map tile edge in pixels

struct SceneBackgroundColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<int> id;
    Gtk::TreeModelColumn<Glib::ustring> name;
    SceneBackgroundColumns() {
        add(id);
        add(name);
    }
};

const SceneBackgroundColumns& background_columns() {
    static const SceneBackgroundColumns record;
    return record;
}

struct SceneBackgroundShared {
    map_bg::MapTilesetResolver resolver;
    int renderings = 0;
};

SceneBackgroundShared& background_shared() {
    static SceneBackgroundShared state;
    return state;
}

// A choice's popup menu updates the sensitivity of a row's menu item each time the choice's cells
// take that row's values, and finds the item by walking the menu: every size request of the
// choice (a page's first frame asks for dozens) takes these steps for each row. The choice's cells
// set no sensitivity, so its menu's updates are blocked; the handler is found again whenever the
// choice's style changes, which is when the toolkit makes its menu anew.
void block_menu_sensitivity_updates(Gtk::ComboBox& choice) {
    GtkCellArea* area = gtk_cell_layout_get_area(GTK_CELL_LAYOUT(choice.gobj()));
    if (area == nullptr) return;
    const guint signal = g_signal_lookup("apply-attributes", GTK_TYPE_CELL_AREA);
    const auto unblocked = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED);
    while (const gulong handler = g_signal_handler_find(area, unblocked, signal, 0, nullptr, nullptr, nullptr)) {
        g_signal_handler_block(area, handler);
    }
}

}  // namespace

void SceneBackground::set_tileset_resolver(map_bg::MapTilesetResolver resolver) {
    background_shared().resolver = std::move(resolver);
}

int SceneBackground::renderings() {
    return background_shared().renderings;
}

SceneBackground::SceneBackground(RomProject& project, map_bg::MapBgModule& map_bg_module_,
                                 std::optional<lanternox_files::Pmd2ScriptLevel> level, Gtk::ComboBox& choice_,
                                 Gtk::InfoBar*& note, Gtk::Button& toggle, bool use_cache_,
                                 std::function<void()> changed_)
    : map_bg_module(map_bg_module_), choice(choice_), use_cache(use_cache_), changed(std::move(changed_)) {
    using lanternox_files::Pmd2ScriptLevelMapType;
    // Connected first: the button goes with the note bar.
    choice.signal_changed().connect([this] { on_changed(); });
    block_menu_sensitivity_updates(choice);
    choice.signal_style_updated().connect([combo = &choice] { block_menu_sensitivity_updates(*combo); });
    toggle.signal_clicked().connect([this] { toggle_overlay(); });
    if (level) {
        const auto map_type = level->mapty_enum();
        if (map_type == Pmd2ScriptLevelMapType::TILESET || map_type == Pmd2ScriptLevelMapType::FIXED_ROOM) {
            const auto renderer = background_shared().resolver ? background_shared().resolver(*level)
                                                    : map_bg::resolve_rest_room_renderer(project, *level);
            if (renderer) tileset_overlay = std::make_shared<MapTilesetOverlay>(renderer);
        }
    }
    if (!tileset_overlay) {
        safe_destroy(note);
        note = nullptr;
    }
}

SceneBackground::~SceneBackground() = default;

void SceneBackground::fill(int wanted) {
    const auto& c = background_columns();
    store = Gtk::ListStore::create(c);
    auto none = *store->append();
    none[c.id] = -1;
    none[c.name] = lanternox_files::_("None");
    const auto& bgs = map_bg_module.bgs().level;
    for (size_t i = 0; i < bgs.size(); ++i) {
        auto row = *store->append();
        row[c.id] = static_cast<int>(i);
        row[c.name] = bgs[i].bma_name;
    }
    choice.clear();
    choice.set_model(store);
    auto* renderer = Gtk::manage(new Gtk::CellRendererText());
    choice.pack_start(*renderer, true);
    choice.add_attribute(*renderer, "text", c.name);
    // A background past the list starts on "None". Making a row active renders its background.
    Gtk::TreeModel::iterator active = store->children().begin();
    for (const auto& row : store->children()) {
        if (row.get_value(c.id) == wanted) {
            active = row;
            break;
        }
    }
    choice.set_active(active);
}

void SceneBackground::on_changed() {
    auto active = choice.get_active();
    if (!active || reverting) return;
    show(active->get_value(background_columns().id));
}

bool SceneBackground::show(int wanted) {
    try {
        render(wanted);
    } catch (...) {
        // The background shown and its id stay as they were, and so does the choice.
        Gtk::Widget* top = choice.get_toplevel();
        auto* window = top != nullptr && top->get_is_toplevel() ? dynamic_cast<Gtk::Window*>(top) : nullptr;
        display_failure(std::current_exception(), lanternox_files::_("Error loading the map background."),
                        lanternox_files::_("The map background could not be drawn."), window);
        select_row_of(bg_id);
        return false;
    }
    if (changed) changed();
    return true;
}

void SceneBackground::render(int wanted) {
    if (wanted < 0) {
        bg_id = wanted;
        bg_surface.clear();
        bg_width = SIZE_REQUEST_NONE;
        bg_height = SIZE_REQUEST_NONE;
        return;
    }
    // Everything is made first and kept only once the background drew.
    auto bma = map_bg_module.get_bma(wanted);
    Cairo::RefPtr<Cairo::Surface> surface;
    auto& cache = map_bg::SceneBgCache::instance();
    bool rendered = false;
    if (tileset_overlay && tileset_overlay->enabled) {
        std::vector<int> chunks(bma->layer0.begin(), bma->layer0.end());
        surface = tileset_overlay->create(chunks, bma->map_width_chunks, bma->map_height_chunks);
    } else if (use_cache && cache.holds(wanted)) {
        surface = cache.surface;
    } else {
        auto bpl = map_bg_module.get_bpl(wanted);
        auto bpc = map_bg_module.get_bpc(wanted);
        auto bpas = map_bg_module.get_bpas(wanted);
        auto images = bma->to_image(*bpc, *bpl, bpas, false, false, true);
        if (images.empty()) throw std::runtime_error("The map background rendered no image.");
        surface = image_to_cairo_surface(images.front());
        rendered = true;
    }
    bg_id = wanted;
    bg_surface = surface;
    bg_width = bma->map_width_camera * BG_TILE;
    bg_height = bma->map_height_camera * BG_TILE;
    if (rendered) {
        ++background_shared().renderings;
        if (use_cache) {
            cache.bg_id = wanted;
            cache.surface = surface;
        }
    }
}

void SceneBackground::select_row_of(int id) {
    if (!store) return;
    reverting = true;
    for (const auto& row : store->children()) {
        if (row.get_value(background_columns().id) == id) {
            choice.set_active(row);
            break;
        }
    }
    reverting = false;
}

void SceneBackground::toggle_overlay() {
    if (!tileset_overlay) return;
    tileset_overlay->enabled = !tileset_overlay->enabled;
    // Drawn as before when the other rendering fails.
    if (!show(bg_id)) tileset_overlay->enabled = !tileset_overlay->enabled;
}

}  // namespace lanternox::script
