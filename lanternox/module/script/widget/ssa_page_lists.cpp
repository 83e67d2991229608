// The scene page's lists: sectors with their visibility flags, the entities of each kind, and the
// choices the popovers offer; adding and removing sectors.

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/popover.h>
#include <gtkmm/treeview.h>

#include <stdexcept>
#include <vector>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/module/script/module.h"
#include "lanternox/module/script/widget/ssa_page.h"
#include "lanternox/module/script/widget/ssa_page_helpers.h"
#include "lanternox/module/script/widget/ssa_page_stores.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/ssa/ssa.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::script {

using lanternox_files::_;
using lanternox_files::SsaLayer;
using ssa_page_detail::file_shortname;

namespace {

// init_lists offers performer type ids 0 through 5, labelled "Type 0" to "Type 5".
constexpr int PERFORMER_TYPES = 6;

}  // namespace

namespace {

// Appends a resizable column with one text renderer bound to `column`, and translates the title
// with `_` before showing it. Gtk::manage hands the renderer and the column to the widgets that
// take them, so nothing here frees them.
void add_text_column(Gtk::TreeView& view, const char* title, const Gtk::TreeModelColumnBase& column) {
    auto* renderer = Gtk::manage(new Gtk::CellRendererText());
    auto* view_column = Gtk::manage(new Gtk::TreeViewColumn(_(title), *renderer));
    view_column->add_attribute(*renderer, "text", column);
    view_column->set_resizable(true);
    view.append_column(*view_column);
}

}  // namespace

// Binds each tree view to its store from `stores` and connects the selection, toggle, click and
// map handlers, so `stores` must already exist. The sector list gets two toggle columns, then a
// name column. The entity lists get only handlers here; add_entity_columns gives them their
// columns later.
void LxScriptSsaPage::init_tree_views() {
    const auto& lc = stores->layer_columns;
    ssa_layers->set_model(stores->layers);
    // The visible toggle (solo false) comes first, so V sits left of S. Each renderer captures its
    // own `solo` flag, which lets one handler, on_ssa_layers_toggled, serve both columns.
    for (bool solo : {false, true}) {
        auto* renderer = Gtk::manage(new Gtk::CellRendererToggle());
        auto* view_column = Gtk::manage(new Gtk::TreeViewColumn(solo ? _("S") : _("V"), *renderer));
        view_column->add_attribute(*renderer, "active", solo ? lc.solo : lc.visible);
        ssa_layers->append_column(*view_column);
        // The header's tooltip names the flag.
        auto* header = Gtk::manage(new Gtk::Label(solo ? _("S") : _("V")));
        header->set_tooltip_text(solo ? _("Solo") : _("Visible"));
        header->show();
        // The label replaces the plain title so that the tooltip can show. It is shown before it
        // becomes the header.
        view_column->set_widget(*header);
        renderer->signal_toggled().connect(
            [this, solo](const Glib::ustring& path) { on_ssa_layers_toggled(path, solo); });
    }
    add_text_column(*ssa_layers, "Name", lc.label);
    // Selecting a sector row highlights that sector on the canvas, and place_entity places new
    // entities in the highlighted sector.
    ssa_layers->get_selection()->signal_changed().connect([this] { on_ssa_layers_selection_changed(); });

    ssa_actors->set_model(stores->actors);
    ssa_objects->set_model(stores->objects);
    ssa_performers->set_model(stores->performers);
    ssa_triggers->set_model(stores->triggers);
    // The `false` passed to connect runs the press handler before the view's default handler. The
    // handler always returns false, so the view still handles every press.
    for (Kind kind : {Kind::ACTOR, Kind::OBJECT, Kind::PERFORMER, Kind::TRIGGER}) {
        Gtk::TreeView& view = list_for(kind);
        view.get_selection()->signal_changed().connect([this, kind] { on_entity_list_selection_changed(kind); });
        view.signal_button_press_event().connect(
            [this, kind](GdkEventButton* event) { return on_entity_list_button_press(event, kind); }, false);
    }
    // The entity lists sit on pages of the notebook of their own, which most openings never show:
    // a list gets its columns when it is first shown.
    for (Kind kind : {Kind::ACTOR, Kind::OBJECT, Kind::PERFORMER, Kind::TRIGGER})
        list_for(kind).signal_map().connect([this, kind] { add_entity_columns(kind); }, false);
}

// Runs on every map of the list, but adds columns only the first time. Every list shows the sector
// and the name. The name column is titled "Kind" for actors and objects, "Type" for performers and
// "Event Script" for trigger areas. Only actors and objects also show "Talk Script".
void LxScriptSsaPage::add_entity_columns(Kind kind) {
    Gtk::TreeView& view = list_for(kind);
    // A list that already has columns keeps them, so mapping it again, for example when its
    // notebook page is shown again, adds no duplicates.
    if (view.get_n_columns() > 0) return;
    // Every list starts with the sector and the entity's name; actors and objects add their script.
    auto add = [&view](const auto& columns, const char* name_title, bool with_script) {
        add_text_column(view, "Sector", columns.sector);
        add_text_column(view, name_title, columns.name);
        if (with_script) add_text_column(view, "Talk Script", columns.script);
    };
    switch (kind) {
        case Kind::ACTOR:
            add(stores->actor_columns, "Kind", true);
            break;
        case Kind::OBJECT:
            add(stores->object_columns, "Kind", true);
            break;
        case Kind::PERFORMER:
            add(stores->performer_columns, "Type", false);
            break;
        case Kind::TRIGGER:
            add(stores->trigger_columns, "Event Script", false);
            break;
    }
}

// Maps each of the four kinds to its tree view. The throw is reached only for a value that is none
// of the four enumerators.
Gtk::TreeView& LxScriptSsaPage::list_for(Kind kind) const {
    switch (kind) {
        case Kind::ACTOR:
            return *ssa_actors;
        case Kind::OBJECT:
            return *ssa_objects;
        case Kind::PERFORMER:
            return *ssa_performers;
        case Kind::TRIGGER:
            return *ssa_triggers;
    }
    throw std::logic_error("Unknown entity kind.");
}

// Fills every choice store the popovers read and the four entity stores from the loaded scene. It
// runs once per scene, since every store here is only appended to.
void LxScriptSsaPage::init_lists() {
    const auto& script_data = static_data->script_data;
    const auto& c = stores->choice_columns;
    auto add_choice = [&c](const Glib::RefPtr<Gtk::ListStore>& store, int id, const std::string& label) {
        auto row = *store->append();
        row[c.id] = id;
        row[c.label] = label;
    };
    for (const auto& direction : script_data.directions)
        add_choice(stores->direction_choices, direction.ssa_id, direction.print_name());
    // "None" has id -1, the script id that place_entity gives new actors and objects, so
    // fill_popover finds this row for them.
    add_choice(stores->script_choices, -1, _("None"));
    for (const auto& script : item_data->scripts)
        add_choice(stores->script_choices, scene_script_number(script), file_shortname(script));
    for (const auto& kind : script_data.level_entities) add_choice(stores->actor_kind_choices, kind.id, kind.name);
    for (const auto& kind : script_data.objects) add_choice(stores->object_kind_choices, kind.id, kind.unique_name());
    for (int t = 0; t < PERFORMER_TYPES; ++t)
        add_choice(stores->performer_type_choices, t,
                   lanternox_files::f("Type {performer_type}", fmt::arg("performer_type", t)));
    // Event rows hold the shared trigger itself rather than its index. on_po_trigger_id_changed
    // finds that object in ssa->triggers to get the index back.
    for (const auto& event : ssa->triggers) {
        auto row = *stores->event_choices->append();
        row[stores->event_columns.event] = event;
        row[stores->event_columns.label] = event_choice_label(*event);
    }

    const auto& lc = stores->layer_columns;
    // A sector row's number is its index in layer_list. The sector choices, the entity rows'
    // sector column and the drawer calls all use the same index, which is why remove_sector
    // renumbers all of them together.
    for (size_t i = 0; i < ssa->layer_list.size(); ++i) {
        const SsaLayer& layer = *ssa->layer_list[i];
        auto row = *stores->layers->append();
        row[lc.number] = static_cast<int>(i);
        row[lc.label] = sector_label(i);
        row[lc.visible] = true;
        row[lc.solo] = false;
        add_choice(stores->sector_choices, static_cast<int>(i), lanternox_files::f("Sector {i}", fmt::arg("i", i)));
        // Entities are appended layer by layer, so within each list the rows start out grouped by
        // ascending sector.
        for (const auto& actor : layer.actors) add_entity_to_list(actor, i);
        for (const auto& object : layer.objects) add_entity_to_list(object, i);
        for (const auto& performer : layer.performers) add_entity_to_list(performer, i);
        for (const auto& trigger : layer.events) add_entity_to_list(trigger, i);
    }
}

// Appends a row that holds only the shared pointer. refresh_list_entry_for then finds that row by
// pointer and fills in its sector, name and script. Any alternative other than the four entity
// kinds throws before a row is added.
void LxScriptSsaPage::add_entity_to_list(const SceneEntity& entity, size_t sector) {
    if (auto* a = std::get_if<ActorPtr>(&entity)) {
        (*stores->actors->append())[stores->actor_columns.entity] = *a;
    } else if (auto* o = std::get_if<ObjectPtr>(&entity)) {
        (*stores->objects->append())[stores->object_columns.entity] = *o;
    } else if (auto* p = std::get_if<PerformerPtr>(&entity)) {
        (*stores->performers->append())[stores->performer_columns.entity] = *p;
    } else if (auto* t = std::get_if<TriggerPtr>(&entity)) {
        (*stores->triggers->append())[stores->trigger_columns.entity] = *t;
    } else {
        throw std::logic_error("Only actors, objects, performers and trigger areas have list rows.");
    }
    refresh_list_entry_for(entity, sector);
}

// Matches rows by pointer identity, so two entities with equal contents still have separate rows.
// Only the first matching row is rewritten, and when no row matches nothing changes. The name
// column takes the actor's name, the object's unique name, performer_name, or the event script
// name for trigger_id. Only actors and objects get a talk script name; the others get an empty
// string.
void LxScriptSsaPage::refresh_list_entry_for(const SceneEntity& entity, size_t sector) {
    auto rewrite = [sector](const Glib::RefPtr<Gtk::ListStore>& store, const auto& columns, const auto& held,
                            const std::string& name, const std::string& script) {
        for (const auto& row : store->children()) {
            if (row.get_value(columns.entity) != held) continue;
            row[columns.sector] = static_cast<int>(sector);
            row[columns.name] = name;
            row[columns.script] = script;
            return;
        }
    };
    if (auto* a = std::get_if<ActorPtr>(&entity)) {
        rewrite(stores->actors, stores->actor_columns, *a, (*a)->actor.name, get_talk_script_name((*a)->script_id));
    } else if (auto* o = std::get_if<ObjectPtr>(&entity)) {
        rewrite(stores->objects, stores->object_columns, *o, (*o)->object.unique_name(),
                get_talk_script_name((*o)->script_id));
    } else if (auto* p = std::get_if<PerformerPtr>(&entity)) {
        rewrite(stores->performers, stores->performer_columns, *p, performer_name(**p), "");
    } else if (auto* t = std::get_if<TriggerPtr>(&entity)) {
        rewrite(stores->triggers, stores->trigger_columns, *t, get_event_script_name((*t)->trigger_id), "");
    }
}

// Recomputes the label of the row numbered `sector` from sector_label after that layer's contents
// change. It is called after placing, moving and deleting entities. When no row has that number,
// nothing changes.
void LxScriptSsaPage::refresh_layer(size_t sector) {
    const auto& lc = stores->layer_columns;
    for (const auto& row : stores->layers->children()) {
        if (row.get_value(lc.number) != static_cast<int>(sector)) continue;
        row[lc.number] = static_cast<int>(sector);
        row[lc.label] = sector_label(sector);
        return;
    }
}

// Selecting the row fires on_ssa_layers_selection_changed, so the canvas highlight follows. A
// number with no row selects nothing.
void LxScriptSsaPage::select_sector_row(size_t sector) {
    const auto& lc = stores->layer_columns;
    for (const auto& row : stores->layers->children()) {
        if (row.get_value(lc.number) == static_cast<int>(sector)) {
            ssa_layers->get_selection()->select(row);
            return;
        }
    }
}

// Selects the entity's row and scrolls it into view. This fires on_entity_list_selection_changed,
// which is why press_at wraps this call in selected_by_map_click.
void LxScriptSsaPage::select_entity_row(const SceneEntity& entity) {
    auto select_in = [](Gtk::TreeView& view, const Glib::RefPtr<Gtk::ListStore>& store, const auto& column,
                        const auto& held) {
        for (const auto& row : store->children()) {
            if (row.get_value(column) == held) {
                view.get_selection()->select(row);
                view.scroll_to_row(store->get_path(row));
                return;
            }
        }
    };
    if (auto* a = std::get_if<ActorPtr>(&entity)) {
        select_in(*ssa_actors, stores->actors, stores->actor_columns.entity, *a);
    } else if (auto* o = std::get_if<ObjectPtr>(&entity)) {
        select_in(*ssa_objects, stores->objects, stores->object_columns.entity, *o);
    } else if (auto* p = std::get_if<PerformerPtr>(&entity)) {
        select_in(*ssa_performers, stores->performers, stores->performer_columns.entity, *p);
    } else if (auto* t = std::get_if<TriggerPtr>(&entity)) {
        select_in(*ssa_triggers, stores->triggers, stores->trigger_columns.entity, *t);
    }
}

// Keeps at most one row selected across the four lists. Unselecting the other lists fires their
// own handlers, which return at once because they then have no selection. After that, the row's
// entity and sector are selected without a popover.
void LxScriptSsaPage::on_entity_list_selection_changed(Kind kind) {
    auto selected = list_for(kind).get_selection()->get_selected();
    if (!selected) return;
    for (Kind other : {Kind::ACTOR, Kind::OBJECT, Kind::PERFORMER, Kind::TRIGGER}) {
        if (other != kind) list_for(other).get_selection()->unselect_all();
    }
    // The canvas click in press_at has already called select for this entity, so selecting it
    // again here is skipped.
    if (selected_by_map_click) return;
    SceneEntity entity;
    int sector = 0;
    switch (kind) {
        case Kind::ACTOR:
            entity = selected->get_value(stores->actor_columns.entity);
            sector = selected->get_value(stores->actor_columns.sector);
            break;
        case Kind::OBJECT:
            entity = selected->get_value(stores->object_columns.entity);
            sector = selected->get_value(stores->object_columns.sector);
            break;
        case Kind::PERFORMER:
            entity = selected->get_value(stores->performer_columns.entity);
            sector = selected->get_value(stores->performer_columns.sector);
            break;
        case Kind::TRIGGER:
            entity = selected->get_value(stores->trigger_columns.entity);
            sector = selected->get_value(stores->trigger_columns.sector);
            break;
    }
    // The sector comes from the row's sector column. refresh_list_entry_for and remove_sector keep
    // that column in step with the layers.
    select(entity, static_cast<size_t>(sector), false);
}

// Only a double press acts. It reports false in every case, so the view still processes the event.
bool LxScriptSsaPage::on_entity_list_button_press(GdkEventButton* event, Kind kind) {
    if (event->type != GDK_2BUTTON_PRESS) return false;
    auto selected = list_for(kind).get_selection()->get_selected();
    if (!selected) return false;
    // Calling the selection handler directly sets current_entity and current_sector from the row
    // even when the selection did not change and no signal fired; the next line relies on them.
    on_entity_list_selection_changed(kind);
    select(current_entity, current_sector, true);
    return false;
}

// With no row selected the highlight is cleared, and place_entity then falls back to sector 0.
void LxScriptSsaPage::on_ssa_layers_selection_changed() {
    auto selected = ssa_layers->get_selection()->get_selected();
    if (selected) {
        drawer->set_sector_highlighted(static_cast<size_t>(selected->get_value(stores->layer_columns.number)));
    } else {
        drawer->set_sector_highlighted(std::nullopt);
    }
}

// Flips whichever flag column was clicked and sends the new value to the drawer. The sector is
// taken from the row's number column, not its position in the store. A path with no row does
// nothing.
void LxScriptSsaPage::on_ssa_layers_toggled(const Glib::ustring& path, bool solo) {
    auto row = stores->layers->get_iter(path);
    if (!row) return;
    const auto& lc = stores->layer_columns;
    const auto sector = static_cast<size_t>(row->get_value(lc.number));
    const bool value = !row->get_value(solo ? lc.solo : lc.visible);
    (*row)[solo ? lc.solo : lc.visible] = value;
    if (solo) {
        drawer->set_sector_solo(sector, value);
    } else {
        drawer->set_sector_visible(sector, value);
    }
}

// --- Sectors -------------------------------------------------------------------------------

void LxScriptSsaPage::on_tool_sector_add_clicked() {
    // The new sector's index is the old count: with 3 sectors, the new one is sector 3, and the
    // row, the choice and the layer all use that number. The label is computed from the new, still
    // empty layer.
    const size_t n = ssa->layer_list.size();
    auto layer = std::make_shared<SsaLayer>();
    const auto& lc = stores->layer_columns;
    auto row = *stores->layers->append();
    row[lc.number] = static_cast<int>(n);
    row[lc.label] = sector_label(n, *layer);
    row[lc.visible] = true;
    row[lc.solo] = false;
    ssa->layer_list.push_back(layer);
    auto choice = *stores->sector_choices->append();
    choice[stores->choice_columns.id] = static_cast<int>(n);
    choice[stores->choice_columns.label] = lanternox_files::f("Sector {new_index}", fmt::arg("new_index", n));
    drawer->sector_added();
    mark_modified();
}

// Nothing is removed unless the answer is Yes and a sector row is selected. The index comes from
// that row's number column.
void LxScriptSsaPage::on_tool_sector_remove_clicked() {
    LanternoxMessageDialog question(
        main_window_or_null(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_YES_NO,
        _("Are you sure you want to remove this sector?\nRemoving the sector will re-number all following sectors "
          "(eg. if you remove Sector 70, sector 71 will become 70, 72 -> 71, etc.)\nRemoving a sector may cause "
          "serious issues when the game tries to load the scene."),
        {.title = _("Warning!")});
    const int response = question.run();
    // The dialog is hidden before the removal runs.
    question.hide();
    if (response != Gtk::RESPONSE_YES) return;
    auto selected = ssa_layers->get_selection()->get_selected();
    if (!selected) return;
    remove_sector(static_cast<size_t>(selected->get_value(stores->layer_columns.number)));
}

// Keeps sector numbers contiguous: sector rows, entity rows, layer_list, sector choices and the
// current sector all shift down by one above n. For example, removing sector 1 of 0 to 3 turns row
// 2 into 1, labelled from layer_list[2], and row 3 into 2. The labels are computed before
// layer_list is erased, so index `number` still names each row's own layer.
void LxScriptSsaPage::remove_sector(size_t n) {
    // An index past the last sector changes nothing.
    if (n >= ssa->layer_list.size()) return;
    const auto& lc = stores->layer_columns;
    // The rows after it take the number one less, labelled from their own sector.
    for (const auto& row : stores->layers->children()) {
        const int number = row.get_value(lc.number);
        // Row n itself is skipped, so it keeps number n until it is erased below.
        if (number <= static_cast<int>(n)) continue;
        row[lc.number] = number - 1;
        row[lc.label] = sector_label(static_cast<size_t>(number - 1), *ssa->layer_list.at(static_cast<size_t>(number)));
    }
    // Entity rows: those of sector n go, those of later sectors move one down.
    auto renumber = [n](const Glib::RefPtr<Gtk::ListStore>& store, const auto& columns) {
        // Row references follow their rows as earlier rows are erased. Collecting them during the
        // walk and erasing afterwards therefore reaches the right rows without disturbing the
        // iteration.
        std::vector<Gtk::TreeRowReference> gone;
        for (const auto& row : store->children()) {
            const int sector = row.get_value(columns.sector);
            if (sector == static_cast<int>(n)) {
                gone.emplace_back(store, store->get_path(row));
            } else if (sector > static_cast<int>(n)) {
                row[columns.sector] = sector - 1;
            }
        }
        for (auto& reference : gone) store->erase(store->get_iter(reference.get_path()));
    };
    renumber(stores->actors, stores->actor_columns);
    renumber(stores->objects, stores->object_columns);
    renumber(stores->performers, stores->performer_columns);
    renumber(stores->triggers, stores->trigger_columns);

    // layer_list is erased only after the labels above have been read from it.
    ssa->layer_list.erase(ssa->layer_list.begin() + static_cast<std::ptrdiff_t>(n));
    // The removed row is the first numbered n; the renumbered row of the next sector follows it.
    for (const auto& row : stores->layers->children()) {
        if (row.get_value(lc.number) == static_cast<int>(n)) {
            stores->layers->erase(row);
            break;
        }
    }
    // The drawer is told only after layer_list and the stores already reflect the removal.
    drawer->sector_removed(n);

    const auto& c = stores->choice_columns;
    auto choices = stores->sector_choices->children();
    // The choice with id n goes away, and each later choice drops its id and label by one: with n
    // = 2, "Sector 3" becomes "Sector 2". The later rows are renumbered before `it` is erased.
    for (auto it = choices.begin(); it != choices.end(); ++it) {
        if (it->get_value(c.id) != static_cast<int>(n)) continue;
        for (auto later = std::next(it); later != choices.end(); ++later) {
            const int i = later->get_value(c.id) - 1;
            (*later)[c.id] = i;
            (*later)[c.label] = lanternox_files::f("Sector {i}", fmt::arg("i", i));
        }
        stores->sector_choices->erase(it);
        break;
    }

    // A selection in the removed sector is cleared entirely, together with its popover and drag
    // state. A selection in a later sector keeps its entity and shifts its index down; one in an
    // earlier sector is untouched.
    if (current_sector && *current_sector == n) {
        if (currently_open_popover) currently_open_popover->popdown();
        currently_open_popover = nullptr;
        current_entity = std::monostate{};
        current_sector.reset();
        drawer->set_selected(std::monostate{});
        press_point.reset();
        dragging = false;
    } else if (current_sector && *current_sector > n) {
        current_sector = *current_sector - 1;
    }
    queue_canvas_redraw();
    mark_modified();
}

}  // namespace lanternox::script
