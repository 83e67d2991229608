// The scene page's selection and the popovers that edit the selected entity on the canvas.

#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/liststore.h>
#include <gtkmm/popover.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "lanternox/module/script/widget/ssa_page.h"
#include "lanternox/module/script/widget/ssa_page_helpers.h"
#include "lanternox/module/script/widget/ssa_page_stores.h"
#include "lanternox_files/ssa/ssa.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::script {

using lanternox_files::SsaLayer;
using lanternox_files::SsaPosition;
using lanternox_files::SsaTrigger;
using ssa_page_detail::TILE;
using ssa_page_detail::remove_from;
using ssa_page_detail::position_of;
using ssa_page_detail::is_nothing;

namespace {

// Gives a choice its store and one text renderer showing `column`.
template <typename C>
void fast_set_combobox_store(Gtk::ComboBox& combo, const Glib::RefPtr<Gtk::ListStore>& store,
                             const Gtk::TreeModelColumn<C>& column) {
    // clear() removes earlier renderers, so a repeated call still leaves one text column.
    combo.clear();
    combo.set_model(store);
    auto* renderer = Gtk::manage(new Gtk::CellRendererText());
    combo.pack_start(*renderer, true);
    combo.add_attribute(*renderer, "text", column);
}

// The first row of the choice's store that meets `match` becomes active; without one the choice
// keeps the row it showed.
template <typename F>
void set_active_where(Gtk::ComboBox& combo, F match) {
    // A combo without a model is left as it is.
    auto store = combo.get_model();
    if (!store) return;
    for (const auto& row : store->children()) {
        if (match(row)) {
            combo.set_active(row);
            return;
        }
    }
}

// A whole number that fits [low, high], or nothing.
std::optional<long> whole_number_in(const std::string& text, long low, long high) {
    // std::stol skips leading whitespace and throws on text that is not a number or does not fit a
    // long, which gives nothing here. Trailing characters are rejected by comparing `used` with
    // the length. For example, "12" gives 12, "12a" gives nothing, and "70000" with int16 bounds
    // gives nothing.
    if (text.empty()) return std::nullopt;
    size_t used = 0;
    long value = 0;
    try {
        value = std::stol(text, &used, 10);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (used != text.size() || value < low || value > high) return std::nullopt;
    return value;
}

}  // namespace

// Clears current_entity and current_sector while the popover is filled. The change handlers fired
// by set_active then see no selection and return without editing the entity. Both are set only at
// the end. Position marks never get a popover, and any entity other than an actor, object or
// performer uses po_trigger.
void LxScriptSsaPage::select(SceneEntity entity, std::optional<size_t> sector, bool open_popover_) {
    if (currently_open_popover) currently_open_popover->popdown();
    currently_open_popover = nullptr;
    if (sector) select_sector_row(*sector);
    current_entity = std::monostate{};
    current_sector.reset();
    drawer->set_selected(entity);
    if (open_popover_ && !is_nothing(entity) && !std::holds_alternative<PositionMarkPtr>(entity)) {
        ensure_popovers();
        // Without a sector, the popover's sector choice is matched against sector 0.
        fill_popover(entity, sector.value_or(0));
        Gtk::Popover* popover = std::holds_alternative<ActorPtr>(entity)       ? po_actor
                                : std::holds_alternative<ObjectPtr>(entity)    ? po_object
                                : std::holds_alternative<PerformerPtr>(entity) ? po_performer
                                                                               : po_trigger;
        point_popover(*popover, entity);
        popover->popup();
        currently_open_popover = popover;
    }
    current_entity = std::move(entity);
    current_sector = sector;
}

// Scales the drawer's bounding box from map pixels to widget pixels and points at its horizontal
// centre, one unscaled tile above its top. For example, x 10, y 20, width 8 at scale 2 points at
// (20 + 8, 40 - 8) = (28, 32).
void LxScriptSsaPage::point_popover(Gtk::Popover& popover, const SceneEntity& entity) {
    const SceneBox box = drawer->get_bb(entity);
    const double x = box.x * scale_factor;
    const double y = box.y * scale_factor;
    const double width = box.width * scale_factor;
    popover.set_relative_to(*ssa_draw);
    popover.set_pointing_to(Gdk::Rectangle(static_cast<int>(x + width / 2), static_cast<int>(y - TILE), 1, 1));
}

// Sets each control from the entity. Kinds, scripts and sectors are matched by choice id, and the
// direction by its scene id only when the position has one. Sizes are written as text. A value
// with no matching row leaves the combo on the row it showed before.
void LxScriptSsaPage::fill_popover(const SceneEntity& entity, size_t sector) {
    const auto& c = stores->choice_columns;
    // by_id(n) builds a matcher for rows whose id column equals n.
    auto by_id = [&](int id) { return [&c, id](const Gtk::TreeRow& row) { return row.get_value(c.id) == id; }; };
    auto combo = [this](const char* id) { return static_cast<Gtk::ComboBox*>(child(id)); };
    auto entry = [this](const char* id) { return static_cast<Gtk::Entry*>(child(id)); };
    const int sector_id = static_cast<int>(sector);
    if (const auto* actor = std::get_if<ActorPtr>(&entity)) {
        const auto& a = **actor;
        set_active_where(*combo("po_actor_kind"), by_id(a.actor.id));
        set_active_where(*combo("po_actor_sector"), by_id(sector_id));
        set_active_where(*combo("po_actor_script"), by_id(a.script_id));
        if (a.pos.direction) set_active_where(*combo("po_actor_dir"), by_id(a.pos.direction->ssa_id));
    } else if (const auto* object = std::get_if<ObjectPtr>(&entity)) {
        const auto& o = **object;
        set_active_where(*combo("po_object_kind"), by_id(o.object.id));
        set_active_where(*combo("po_object_sector"), by_id(sector_id));
        set_active_where(*combo("po_object_script"), by_id(o.script_id));
        if (o.pos.direction) set_active_where(*combo("po_object_dir"), by_id(o.pos.direction->ssa_id));
        entry("po_object_width")->set_text(std::to_string(o.hitbox_w));
        entry("po_object_height")->set_text(std::to_string(o.hitbox_h));
    } else if (const auto* performer = std::get_if<PerformerPtr>(&entity)) {
        const auto& p = **performer;
        set_active_where(*combo("po_performer_kind"), by_id(p.type));
        set_active_where(*combo("po_performer_sector"), by_id(sector_id));
        if (p.pos.direction) set_active_where(*combo("po_performer_dir"), by_id(p.pos.direction->ssa_id));
        entry("po_performer_width")->set_text(std::to_string(p.hitbox_w));
        entry("po_performer_height")->set_text(std::to_string(p.hitbox_h));
    } else if (const auto* trigger = std::get_if<TriggerPtr>(&entity)) {
        const auto& t = **trigger;
        std::shared_ptr<SsaTrigger> event;
        // A trigger_id past the end of ssa->triggers leaves `event` null, so no event row matches.
        if (t.trigger_id < ssa->triggers.size()) event = ssa->triggers[t.trigger_id];
        const auto& ec = stores->event_columns;
        set_active_where(*combo("po_trigger_id"),
                         [&](const Gtk::TreeRow& row) { return event && row.get_value(ec.event) == event; });
        set_active_where(*combo("po_trigger_sector"), by_id(sector_id));
        entry("po_trigger_width")->set_text(std::to_string(t.trigger_width));
        entry("po_trigger_height")->set_text(std::to_string(t.trigger_height));
    }
}

// Binds every popover combo to the shared choice stores and connects the edit handlers. Controls
// are found as prefix plus suffix, for example "po_object" + "_width". Actors have no size
// entries. Trigger areas have no kind, direction or script, only an event choice, which is
// connected after the loop.
void LxScriptSsaPage::init_popovers() {
    const auto& c = stores->choice_columns;
    auto combo = [this](const char* id) { return static_cast<Gtk::ComboBox*>(child(id)); };
    auto entry = [this](const char* id) { return static_cast<Gtk::Entry*>(child(id)); };
    for (const char* id : {"po_actor_sector", "po_object_sector", "po_performer_sector", "po_trigger_sector"})
        fast_set_combobox_store(*combo(id), stores->sector_choices, c.label);
    for (const char* id : {"po_actor_dir", "po_object_dir", "po_performer_dir"})
        fast_set_combobox_store(*combo(id), stores->direction_choices, c.label);
    for (const char* id : {"po_actor_script", "po_object_script"})
        fast_set_combobox_store(*combo(id), stores->script_choices, c.label);
    fast_set_combobox_store(*combo("po_actor_kind"), stores->actor_kind_choices, c.label);
    fast_set_combobox_store(*combo("po_object_kind"), stores->object_kind_choices, c.label);
    fast_set_combobox_store(*combo("po_performer_kind"), stores->performer_type_choices, c.label);
    fast_set_combobox_store(*combo("po_trigger_id"), stores->event_choices, stores->event_columns.label);

    struct PerKind {
        Kind kind;
        const char* prefix;
    };
    for (const PerKind& k : {PerKind{Kind::ACTOR, "po_actor"}, PerKind{Kind::OBJECT, "po_object"},
                             PerKind{Kind::PERFORMER, "po_performer"}, PerKind{Kind::TRIGGER, "po_trigger"}}) {
        const std::string p = k.prefix;
        const Kind kind = k.kind;
        combo((p + "_sector").c_str())->signal_changed().connect([this, kind] { on_po_sector_changed(kind); });
        static_cast<Gtk::Button*>(child((p + "_delete").c_str()))->signal_clicked().connect([this] {
            on_po_delete_clicked();
        });
        // The popover itself is the child named by the bare prefix. Closing it by any means clears
        // currently_open_popover, so later code does not pop down a popover that is already
        // closed.
        static_cast<Gtk::Popover*>(child(k.prefix))->signal_closed().connect([this] {
            currently_open_popover = nullptr;
        });
        if (kind != Kind::TRIGGER) {
            combo((p + "_kind").c_str())->signal_changed().connect([this, kind] { on_po_kind_changed(kind); });
            combo((p + "_dir").c_str())->signal_changed().connect([this, kind] { on_po_dir_changed(kind); });
        }
        if (kind == Kind::ACTOR || kind == Kind::OBJECT)
            combo((p + "_script").c_str())->signal_changed().connect([this, kind] { on_po_script_changed(kind); });
        if (kind != Kind::ACTOR) {
            entry((p + "_width").c_str())->signal_changed().connect([this, kind] { on_po_size_changed(kind, true); });
            entry((p + "_height").c_str())->signal_changed().connect([this, kind] { on_po_size_changed(kind, false); });
        }
    }
    combo("po_trigger_id")->signal_changed().connect([this] { on_po_trigger_id_changed(); });
}

// Applies the chosen id only when the selected entity is of the popover's kind. Actors and objects
// take the whole kind record found by that id in the script data, and an unknown id changes
// nothing. Performers store the id as their type directly.
void LxScriptSsaPage::on_po_kind_changed(Kind kind) {
    const char* id = kind == Kind::ACTOR    ? "po_actor_kind"
                     : kind == Kind::OBJECT ? "po_object_kind"
                                            : "po_performer_kind";
    auto active = static_cast<Gtk::ComboBox*>(child(id))->get_active();
    if (!active || is_nothing(current_entity)) return;
    const int value = active->get_value(stores->choice_columns.id);
    const auto& script_data = static_data->script_data;
    if (auto* actor = std::get_if<ActorPtr>(&current_entity); actor && kind == Kind::ACTOR) {
        const auto kinds = script_data.level_entities_by_id();
        auto found = kinds.find(static_cast<uint16_t>(value));
        if (found == kinds.end()) return;
        (*actor)->actor = found->second;
    } else if (auto* object = std::get_if<ObjectPtr>(&current_entity); object && kind == Kind::OBJECT) {
        const auto kinds = script_data.objects_by_id();
        auto found = kinds.find(static_cast<uint16_t>(value));
        if (found == kinds.end()) return;
        (*object)->object = found->second;
    } else if (auto* performer = std::get_if<PerformerPtr>(&current_entity); performer && kind == Kind::PERFORMER) {
        (*performer)->type = static_cast<uint16_t>(value);
    } else {
        return;
    }
    refresh_for_selected();
}

// The id is narrowed to int16, so "None" stores -1.
void LxScriptSsaPage::on_po_script_changed(Kind kind) {
    auto active =
        static_cast<Gtk::ComboBox*>(child(kind == Kind::ACTOR ? "po_actor_script" : "po_object_script"))->get_active();
    if (!active || is_nothing(current_entity)) return;
    const auto value = static_cast<int16_t>(active->get_value(stores->choice_columns.id));
    if (auto* actor = std::get_if<ActorPtr>(&current_entity); actor && kind == Kind::ACTOR) {
        (*actor)->script_id = value;
    } else if (auto* object = std::get_if<ObjectPtr>(&current_entity); object && kind == Kind::OBJECT) {
        (*object)->script_id = value;
    } else {
        return;
    }
    refresh_for_selected();
}

// Acts only when the selected entity matches the popover's kind and has a position. An id with no
// direction record changes nothing.
void LxScriptSsaPage::on_po_dir_changed(Kind kind) {
    const char* id = kind == Kind::ACTOR ? "po_actor_dir" : kind == Kind::OBJECT ? "po_object_dir" : "po_performer_dir";
    auto active = static_cast<Gtk::ComboBox*>(child(id))->get_active();
    if (!active || is_nothing(current_entity)) return;
    const bool matches = (kind == Kind::ACTOR && std::holds_alternative<ActorPtr>(current_entity)) ||
                         (kind == Kind::OBJECT && std::holds_alternative<ObjectPtr>(current_entity)) ||
                         (kind == Kind::PERFORMER && std::holds_alternative<PerformerPtr>(current_entity));
    SsaPosition* pos = position_of(current_entity);
    if (!matches || !pos) return;
    // The rows carry the direction's scene id, the value scene files store.
    const auto directions = static_data->script_data.directions_by_ssa_id();
    auto found = directions.find(static_cast<uint16_t>(active->get_value(stores->choice_columns.id)));
    if (found == directions.end()) return;
    pos->direction = found->second;
    refresh_for_selected();
}

// The table rows are in the order actor, object, performer, trigger area, indexed by the kind's
// integer value, with the width in column 0 and the height in column 1. Object and performer sizes
// accept the int16 range; trigger sizes accept 0 to 65535. So "-5" sets an object's width but is
// ignored for a trigger area.
void LxScriptSsaPage::on_po_size_changed(Kind kind, bool width) {
    const char* ids[][2] = {{"", ""},
                            {"po_object_width", "po_object_height"},
                            {"po_performer_width", "po_performer_height"},
                            {"po_trigger_width", "po_trigger_height"}};
    const auto text = static_cast<Gtk::Entry*>(child(ids[static_cast<int>(kind)][width ? 0 : 1]))->get_text().raw();
    if (is_nothing(current_entity)) return;
    // A number that does not fit the field changes nothing, as a text that is not one.
    if (auto* object = std::get_if<ObjectPtr>(&current_entity); object && kind == Kind::OBJECT) {
        auto value = whole_number_in(text, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
        if (!value) return;
        (width ? (*object)->hitbox_w : (*object)->hitbox_h) = static_cast<int16_t>(*value);
    } else if (auto* performer = std::get_if<PerformerPtr>(&current_entity); performer && kind == Kind::PERFORMER) {
        auto value = whole_number_in(text, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
        if (!value) return;
        (width ? (*performer)->hitbox_w : (*performer)->hitbox_h) = static_cast<int16_t>(*value);
    } else if (auto* trigger = std::get_if<TriggerPtr>(&current_entity); trigger && kind == Kind::TRIGGER) {
        auto value = whole_number_in(text, 0, std::numeric_limits<uint16_t>::max());
        if (!value) return;
        (width ? (*trigger)->trigger_width : (*trigger)->trigger_height) = static_cast<uint16_t>(*value);
    } else {
        return;
    }
    refresh_for_selected();
}

// Stores the chosen event's index in ssa->triggers as trigger_id. Nothing changes when the
// selection is not a trigger area or the event is no longer in that list.
void LxScriptSsaPage::on_po_trigger_id_changed() {
    auto active = static_cast<Gtk::ComboBox*>(child("po_trigger_id"))->get_active();
    auto* trigger = std::get_if<TriggerPtr>(&current_entity);
    if (!active || !trigger) return;
    auto event = active->get_value(stores->event_columns.event);
    auto found = std::find(ssa->triggers.begin(), ssa->triggers.end(), event);
    if (found == ssa->triggers.end()) return;
    (*trigger)->trigger_id = static_cast<uint16_t>(found - ssa->triggers.begin());
    refresh_for_selected();
}

// Moves the entity from its current layer's list to the end of the target layer's list, but only
// if the old layer holds it. Both indices must be in range. Picking the sector it already has
// removes it and appends it to the same list. Both labels are refreshed, and the list row's sector
// column is updated through refresh_for_selected.
void LxScriptSsaPage::on_po_sector_changed(Kind kind) {
    const char* ids[] = {"po_actor_sector", "po_object_sector", "po_performer_sector", "po_trigger_sector"};
    auto active = static_cast<Gtk::ComboBox*>(child(ids[static_cast<int>(kind)]))->get_active();
    if (!active || is_nothing(current_entity) || !current_sector) return;
    const auto target = static_cast<size_t>(active->get_value(stores->choice_columns.id));
    const size_t from = *current_sector;
    if (target >= ssa->layer_list.size() || from >= ssa->layer_list.size()) return;
    SsaLayer& old_layer = *ssa->layer_list[from];
    SsaLayer& new_layer = *ssa->layer_list[target];
    auto move = [](auto& from_list, auto& to_list, const auto& entity) {
        if (remove_from(from_list, entity)) to_list.push_back(entity);
    };
    if (auto* a = std::get_if<ActorPtr>(&current_entity); a && kind == Kind::ACTOR) {
        move(old_layer.actors, new_layer.actors, *a);
    } else if (auto* o = std::get_if<ObjectPtr>(&current_entity); o && kind == Kind::OBJECT) {
        move(old_layer.objects, new_layer.objects, *o);
    } else if (auto* p = std::get_if<PerformerPtr>(&current_entity); p && kind == Kind::PERFORMER) {
        move(old_layer.performers, new_layer.performers, *p);
    } else if (auto* t = std::get_if<TriggerPtr>(&current_entity); t && kind == Kind::TRIGGER) {
        move(old_layer.events, new_layer.events, *t);
    } else {
        return;
    }
    refresh_layer(from);
    refresh_layer(target);
    current_sector = target;
    select_sector_row(target);
    refresh_for_selected();
}

// Removes the selected entity from its layer and its list row, then clears the selection in the
// page and in the drawer. It also resets the drag state, closes the popover and refreshes the
// sector's label.
void LxScriptSsaPage::on_po_delete_clicked() {
    if (is_nothing(current_entity) || !current_sector || *current_sector >= ssa->layer_list.size()) return;
    const size_t sector = *current_sector;
    SsaLayer& layer = *ssa->layer_list[sector];
    auto remove_row = [](const Glib::RefPtr<Gtk::ListStore>& store, const auto& column, const auto& entity) {
        for (const auto& row : store->children()) {
            if (row.get_value(column) == entity) {
                store->erase(row);
                return;
            }
        }
    };
    if (auto* a = std::get_if<ActorPtr>(&current_entity)) {
        remove_from(layer.actors, *a);
        remove_row(stores->actors, stores->actor_columns.entity, *a);
    } else if (auto* o = std::get_if<ObjectPtr>(&current_entity)) {
        remove_from(layer.objects, *o);
        remove_row(stores->objects, stores->object_columns.entity, *o);
    } else if (auto* p = std::get_if<PerformerPtr>(&current_entity)) {
        remove_from(layer.performers, *p);
        remove_row(stores->performers, stores->performer_columns.entity, *p);
    } else if (auto* t = std::get_if<TriggerPtr>(&current_entity)) {
        remove_from(layer.events, *t);
        remove_row(stores->triggers, stores->trigger_columns.entity, *t);
    }
    current_entity = std::monostate{};
    // The deleted entity must not stay outlined on the canvas.
    drawer->set_selected(std::monostate{});
    dragging = false;
    press_point.reset();
    if (currently_open_popover) currently_open_popover->popdown();
    currently_open_popover = nullptr;
    queue_canvas_redraw();
    refresh_layer(sector);
    mark_modified();
}

// Runs after each popover edit: redraws the canvas, rewrites the entity's list row when a sector
// is known, and marks the scene modified.
void LxScriptSsaPage::refresh_for_selected() {
    queue_canvas_redraw();
    if (current_sector) refresh_list_entry_for(current_entity, *current_sector);
    mark_modified();
}

}  // namespace lanternox::script
