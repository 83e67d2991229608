/*
 * Shared machinery of the list pages: a builder file loads into a stack showing either the list or
 * a not-available panel, a monster name store and map back the completion and the typed-monster
 * lookups, and the builder's handler names are connected through a table each page extends. load()
 * fills the monster store, then refreshes the list, and only then connects handlers, so rows added
 * while filling reach no connected row-change handler. Row icons come from a lazily made
 * ListIconRenderer fed by the sprite provider. The `alive` token lets sprite callbacks that arrive
 * late see that the page was unloaded.
 */
#include "lanternox/module/lists/controller/list_base_controller.h"

#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderer.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/liststore.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/stack.h>

#include <cairomm/context.h>

#include <stdexcept>

#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/tasks/glib_async.h"
#include "lanternox/core/tasks/main_loop.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/make_builder.h"
#include "lanternox/core/sprites/widget/list_icon_renderer.h"
#include "lanternox/module/lists/controller/list_controller_support.h"
#include "lanternox/module/lists/entity_label.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/module/lists/widget/store_rows.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/md/gender.h"
#include "lanternox_files/md/md.h"

namespace lanternox::lists {

using lanternox_files::_;

namespace {

// The actor whose placeholder the legend shows: one no stand-in table names.
constexpr int LEGEND_ACTOR = 9999;

}  // namespace

// The sprite provider is taken from the project once, at construction, and shared with every icon
// loader made later.
ListBaseController::ListBaseController(ListsModule& module_, const ItemData& item_data_)
    : AbstractController(module_, item_data_),
      lists(module_),
      sprite_provider(module_.get_project().get_sprite_provider()) {}

ListBaseController::~ListBaseController() = default;

// Builds "name (gender)" and appends monster_label_suffix(index), so the label ends in the group
// that monster_reference reads back.
std::string ListBaseController::monster_display_name(std::string_view name, std::string_view gender, long long index) {
    std::string label(name);
    label += " (";
    label += gender;
    label += ")";
    label += monster_label_suffix(index);
    return label;
}

std::optional<long long> ListBaseController::monster_reference(std::string_view text) {
    return monster_from_label(text);
}

// The token is dropped first, so a sprite callback already posted to the main loop finds it
// expired instead of redrawing a widget the base unload is about to destroy.
void ListBaseController::unload() {
    alive.reset();
    if (icon_renderer) icon_renderer->unload();
    AbstractController::unload();
}

// A later call replaces the builder, and unload() only knows the last one.
void ListBaseController::load_builder(const std::string& file_name) {
    builder = make_builder(data_dir() / "widget" / "lists" / file_name);
}

Gtk::Widget* ListBaseController::load_list_stack(const std::string& file_name, bool available,
                                                 const std::function<void()>& fill) {
    load_builder(file_name);
    auto* stack = widget<Gtk::Stack>("list_stack");
    // Without data, `fill` never runs, so list_store stays null and no handler of the file is
    // connected.
    if (!available) {
        stack->set_visible_child(*widget<Gtk::Widget>("box_na"));
        return stack;
    }
    fill();
    stack->set_visible_child(*widget<Gtk::Widget>("box_list"));
    return stack;
}

// track_obj ties the connection to this controller, a sigc::trackable, so it is cut when the
// controller is destroyed.
ListBaseController::Connector ListBaseController::on_clicked(std::function<void()> handler) {
    return on<Gtk::Button>([this, handler = std::move(handler)](Gtk::Button& button) {
        button.signal_clicked().connect(sigc::track_obj(handler, *this));
    });
}

ListBaseController::Connector ListBaseController::on_row_changed_later(
    std::function<void(const Gtk::TreePath& path)> handler) {
    return on<Gtk::ListStore>([this, handler = std::move(handler)](Gtk::ListStore& store) {
        // One deferred callable is made per store and copied into the slot, which calls it once
        // for each changed row.
        auto deferred = glib_async(*this, handler);
        store.signal_row_changed().connect(sigc::track_obj(
            [deferred](const Gtk::TreeModel::Path& path, const Gtk::TreeModel::iterator&) mutable { deferred(path); },
            *this));
    });
}

// Only the pointer is captured, so `completion_id` must stay valid for as long as the renderer can
// start editing.
ListBaseController::Connector ListBaseController::attach_completion(const char* completion_id) {
    return on<Gtk::CellRenderer>([this, completion_id](Gtk::CellRenderer& renderer) {
        renderer.signal_editing_started().connect(sigc::track_obj(
            [this, completion_id](Gtk::CellEditable* editable, const Glib::ustring&) {
                // Editors that are not entries get no completion.
                if (auto* entry = dynamic_cast<Gtk::Entry*>(editable)) {
                    entry->set_completion(object<Gtk::EntryCompletion>(completion_id));
                }
            },
            *this));
    });
}

ListBaseController::Connector ListBaseController::quiet_match_selected() {
    // The handler is connected before the default one, and returning false lets that default
    // handler run.
    return on<Gtk::EntryCompletion>([](Gtk::EntryCompletion& completion) {
        // Choosing a completion only puts its text into the cell editor.
        completion.signal_match_selected().connect([](const Gtk::TreeModel::iterator&) { return false; }, false);
    });
}

// Pages call this and append their own names, so these three are in every page's table.
ListBaseController::HandlerTable ListBaseController::handlers() {
    return {
        {"on_cr_entity_editing_started",
         on<Gtk::CellRenderer>([this](Gtk::CellRenderer& renderer) {
             renderer.signal_editing_started().connect(
                 sigc::mem_fun(*this, &ListBaseController::on_cr_entity_editing_started));
         })},
        {"on_completion_entities_match_selected", quiet_match_selected()},
        {"on_draw_example_placeholder_draw",
         on<Gtk::DrawingArea>([this](Gtk::DrawingArea& area) {
             area.signal_draw().connect(sigc::mem_fun(*this, &ListBaseController::on_draw_example_placeholder_draw));
         })},
    };
}

void ListBaseController::load() {
    loading = true;
    fill_monster_store();
    refresh_list();
    connect_handlers();
    loading = false;
}

// Index 0 is skipped, so neither the store nor the map has a monster 0. A name index beyond the
// string list gives an empty name but keeps the row, so store rows and map keys stay in md order.
void ListBaseController::fill_monster_store() {
    const auto md = lists.get_monster_md();
    const std::vector<std::string> pokemon_names =
        lists.get_project().get_string_provider()->get_all(StringType::POKEMON_NAMES);
    const auto monster_store = object<Gtk::ListStore>("monster_store");
    names.clear();
    for (size_t index = 1; index < md->entries.size(); ++index) {
        const auto& entry = md->entries[index];
        const size_t base = entry.md_index_base();
        const std::string name = base < pokemon_names.size() ? pokemon_names[base] : std::string();
        std::string label = monster_display_name(
            name, _(lanternox_files::gender_print_name(static_cast<lanternox_files::Gender>(entry.gender))),
            static_cast<long long>(index));
        append_values(monster_store, {text_value(label)});
        names.emplace(static_cast<int>(index), std::move(label));
    }
}

namespace {

// Lives on the caller's stack for one connect_handlers call and is reached from the C callback
// through user_data.
struct ConnectState {
    const std::vector<std::pair<std::string, std::function<void(GObject*)>>>* table;
    std::vector<std::string> unknown;
    std::exception_ptr failure;
};

// Called once for each signal the builder file names. Only the first table entry with the same
// name is used.
void connect_one(GtkBuilder*, GObject* object, const gchar*, const gchar* handler_name, GObject*, GConnectFlags,
                 gpointer user_data) {
    auto* state = static_cast<ConnectState*>(user_data);
    // After one connector has thrown, the remaining signals are left unconnected.
    if (state->failure) return;
    for (const auto& [name, connect] : *state->table) {
        if (name != handler_name) continue;
        // Exceptions must not cross GTK's C frames, so a failure is kept here and rethrown once
        // the builder returns.
        try {
            connect(object);
        } catch (...) {
            state->failure = std::current_exception();
        }
        return;
    }
    state->unknown.emplace_back(handler_name);
}

}  // namespace

void ListBaseController::connect_handlers() {
    // gtkmm connects no handler names of builder files: the table says which method each one is.
    const HandlerTable table = handlers();
    ConnectState state{&table, {}, {}};
    gtk_builder_connect_signals_full(builder->gobj(), &connect_one, &state);
    // A thrown connector is reported before any unknown names, and only the first unknown name
    // appears in the message.
    if (state.failure) std::rethrow_exception(state.failure);
    if (!state.unknown.empty()) throw std::logic_error("The builder file names an unknown handler: " + state.unknown.front());
}

// Index 0 passes the 16-bit check but is never in the map, so text naming monster 0 gets the
// UserValueError.
std::optional<int> ListBaseController::checked_monster(std::string_view text) const {
    const std::optional<long long> index = monster_reference(text);
    if (!index) return std::nullopt;
    const int monster = u16::checked(*index);
    if (!names.contains(monster)) throw lanternox_files::UserValueError(_("No Pokémon with this ID found."));
    return monster;
}

const std::string& ListBaseController::display_name(int index) const {
    const auto found = names.find(index);
    if (found == names.end()) {
        throw std::out_of_range("Monster " + std::to_string(index) + " has no display name.");
    }
    return found->second;
}

Glib::RefPtr<Gdk::Pixbuf> ListBaseController::get_icon(int monster, size_t row, bool force_placeholder,
                                                       Glib::RefPtr<Gtk::ListStore> store) {
    // The renderer is made on first use rather than in the constructor, so the page's overrides of
    // store_icon_column and can_be_placeholder are the ones called.
    if (!icon_renderer) icon_renderer = std::make_unique<ListIconRenderer>(store_icon_column(), can_be_placeholder());
    if (!store) store = list_store;
    // The lambdas hold their own copy of the provider, so a load still in progress keeps it alive.
    const std::shared_ptr<SpriteProvider> provider = sprite_provider;
    // Placeholder keys carry a "pl" prefix so they never meet monster keys: row 3 gives actor 3
    // and key "pl3", while monster 25 gives key "25".
    if (monster <= 0 || force_placeholder) {
        const int actor = static_cast<int>(row);
        return icon_renderer->load_icon(
            store, [provider, actor](const AfterLoadCb& cb) { return provider->get_actor_placeholder(actor, 0, cb); },
            "pl" + std::to_string(row), row, true);
    }
    return icon_renderer->load_icon(
        store, [provider, monster](const AfterLoadCb& cb) { return provider->get_monster(monster, 0, cb); },
        std::to_string(monster), row, false);
}

void ListBaseController::on_cr_entity_editing_started(Gtk::CellEditable* editable, const Glib::ustring&) {
    if (auto* entry = dynamic_cast<Gtk::Entry*>(editable)) entry->set_completion(object<Gtk::EntryCompletion>("completion_entities"));
}

bool ListBaseController::on_draw_example_placeholder_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    auto* area = widget<Gtk::DrawingArea>("draw_example_placeholder");
    const std::weak_ptr<bool> token = alive;
    // The surface may still be empty. Once the sprite loads, the callback redraws through the main
    // loop, and only if the page has not been unloaded.
    const SpriteAndOffsetAndDims sprite = sprite_provider->get_actor_placeholder(LEGEND_ACTOR, 0, [token, area] {
        post_to_main_loop([token, area] {
            if (token.lock()) area->queue_draw();
        });
    });
    if (sprite.surface) {
        cr->set_source(sprite.surface, 0, 0);
        auto pattern = cr->get_source();
        if (auto surface_pattern = Cairo::RefPtr<Cairo::SurfacePattern>::cast_dynamic(pattern)) {
            // Nearest-neighbour sampling keeps the sprite's pixels hard-edged instead of blending
            // them.
            surface_pattern->set_filter(Cairo::FILTER_NEAREST);
        }
        cr->paint();
    }
    int width = 0, height = 0;
    area->get_size_request(width, height);
    // Only a changed size asks for a new one: each request draws again.
    if (width != sprite.width || height != sprite.height) area->set_size_request(sprite.width, sprite.height);
    return true;
}

void show_edit_failure(std::exception_ptr error) {
    display_failure(error, _("Error editing the list."));
}

void show_not_implemented(Gtk::Widget* near) {
    // get_toplevel returns the widget's topmost ancestor, which is not always a window. That is
    // why the cast result is checked and the dialog is only made transient for a real toplevel.
    Gtk::Window* parent = near ? dynamic_cast<Gtk::Window*>(near->get_toplevel()) : nullptr;
    Gtk::MessageDialog dialog(_("Not implemented."), false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
    if (parent && parent->get_is_toplevel()) dialog.set_transient_for(*parent);
    dialog.run();
}

}  // namespace lanternox::lists
