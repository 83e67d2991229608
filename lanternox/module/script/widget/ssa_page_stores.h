/*
 * Declares the column layouts and list stores behind the scene page's lists and choice boxes. Each
 * column record fixes a model's columns through `add` in its constructor.
 * `LxScriptSsaPage::Stores` owns one record per layout and creates a `Gtk::ListStore` from it, so
 * the page's files share one set of models. Several choice stores share a single `ChoiceColumns`
 * record, since they all hold an id and a label.
 */
#pragma once

// The list and choice stores of the scene page, shared by the files that make up the page.
// Include only from the page's own sources.

#include <gtkmm/liststore.h>
#include <gtkmm/treemodelcolumn.h>

#include <memory>

#include "lanternox/module/script/widget/ssa_page.h"
#include "lanternox_files/ssa/ssa.h"

namespace lanternox::script {

// The list and choice columns; named, since the page's stores hold them.
namespace ssa_page_columns {

using lanternox_files::SsaActor;
using lanternox_files::SsaEvent;
using lanternox_files::SsaObject;
using lanternox_files::SsaPerformer;
using lanternox_files::SsaTrigger;

// Row layout shared by the entity lists: a sector number, the entity object itself, and two text
// columns for display. The order of the `add` calls fixes each column's index in the model.
template <typename T>
struct EntityColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<int> sector;
    // Holds a `shared_ptr`, so a row and any other holder of the entity reach the same object
    // rather than separate copies.
    Gtk::TreeModelColumn<std::shared_ptr<T>> entity;
    Gtk::TreeModelColumn<Glib::ustring> name;
    Gtk::TreeModelColumn<Glib::ustring> script;
    EntityColumns() {
        add(sector);
        add(entity);
        add(name);
        add(script);
    }
};

// Row layout for the layer list: the layer number, its label, and two check flags.
struct LayerColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<int> number;
    Gtk::TreeModelColumn<Glib::ustring> label;
    Gtk::TreeModelColumn<bool> visible;
    Gtk::TreeModelColumn<bool> solo;
    LayerColumns() {
        add(number);
        add(label);
        add(visible);
        add(solo);
    }
};

// Row layout for the events list; `unk2` and `unk3` are integer columns shown as they stand.
struct EventColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<std::shared_ptr<SsaTrigger>> event;
    Gtk::TreeModelColumn<Glib::ustring> coroutine;
    Gtk::TreeModelColumn<Glib::ustring> script;
    Gtk::TreeModelColumn<int> unk2;
    Gtk::TreeModelColumn<int> unk3;
    EventColumns() {
        add(event);
        add(coroutine);
        add(script);
        add(unk2);
        add(unk3);
    }
};

// Shared by every id-and-label choice store in `Stores`, so all of those stores have the same two
// columns at indices 0 and 1.
struct ChoiceColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<int> id;
    Gtk::TreeModelColumn<Glib::ustring> label;
    ChoiceColumns() {
        add(id);
        add(label);
    }
};

struct ScriptColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::ustring> file_name;
    Gtk::TreeModelColumn<Glib::ustring> short_name;
    ScriptColumns() {
        add(file_name);
        add(short_name);
    }
};

struct NameColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::ustring> name;
    NameColumns() { add(name); }
};

// Choice rows that carry the trigger object itself next to its label, so choosing a row yields the
// object directly.
struct EventChoiceColumns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<std::shared_ptr<SsaTrigger>> event;
    Gtk::TreeModelColumn<Glib::ustring> label;
    EventChoiceColumns() {
        add(event);
        add(label);
    }
};

}  // namespace ssa_page_columns

using namespace ssa_page_columns;

// Members are initialized in declaration order, and each store's initializer reads a column
// record. Every record must therefore be declared above the stores built from it, as
// `script_columns` and `scene_columns` are above `scripts` and `scenes`.
struct LxScriptSsaPage::Stores {
    LayerColumns layer_columns;
    EntityColumns<SsaActor> actor_columns;
    EntityColumns<SsaObject> object_columns;
    EntityColumns<SsaPerformer> performer_columns;
    EntityColumns<SsaEvent> trigger_columns;
    ChoiceColumns choice_columns;
    EventChoiceColumns event_columns;
    EventColumns events_list_columns;
    // Each store is created when `Stores` is constructed and shares ownership through
    // `Glib::RefPtr`.
    Glib::RefPtr<Gtk::ListStore> layers = Gtk::ListStore::create(layer_columns);
    Glib::RefPtr<Gtk::ListStore> actors = Gtk::ListStore::create(actor_columns);
    Glib::RefPtr<Gtk::ListStore> objects = Gtk::ListStore::create(object_columns);
    Glib::RefPtr<Gtk::ListStore> performers = Gtk::ListStore::create(performer_columns);
    Glib::RefPtr<Gtk::ListStore> triggers = Gtk::ListStore::create(trigger_columns);
    // These six stores reuse the same `choice_columns` record, so a row written to any of them
    // uses the same two columns.
    Glib::RefPtr<Gtk::ListStore> sector_choices = Gtk::ListStore::create(choice_columns);
    Glib::RefPtr<Gtk::ListStore> direction_choices = Gtk::ListStore::create(choice_columns);
    Glib::RefPtr<Gtk::ListStore> script_choices = Gtk::ListStore::create(choice_columns);
    Glib::RefPtr<Gtk::ListStore> actor_kind_choices = Gtk::ListStore::create(choice_columns);
    Glib::RefPtr<Gtk::ListStore> object_kind_choices = Gtk::ListStore::create(choice_columns);
    Glib::RefPtr<Gtk::ListStore> performer_type_choices = Gtk::ListStore::create(choice_columns);
    Glib::RefPtr<Gtk::ListStore> event_choices = Gtk::ListStore::create(event_columns);
    Glib::RefPtr<Gtk::ListStore> events = Gtk::ListStore::create(events_list_columns);
    ScriptColumns script_columns;
    NameColumns scene_columns;
    Glib::RefPtr<Gtk::ListStore> scripts = Gtk::ListStore::create(script_columns);
    Glib::RefPtr<Gtk::ListStore> scenes = Gtk::ListStore::create(scene_columns);
};

}  // namespace lanternox::script
