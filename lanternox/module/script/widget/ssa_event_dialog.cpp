/*
 * Runs the scene page's event dialog using widgets that are already loaded into the page's
 * builder. The constructor picks the dialog's title and makes the dialog transient for the main
 * window. run() fills the script and routine choices, preselects the edited event's values or the
 * defaults, and shows the dialog modally. On OK it builds a fresh event from the chosen rows, read
 * through get_event(). The edited event is only read, never changed. The builder must already hold
 * "dialog_event" and the other named widgets, or the lookups assert.
 */
#include "lanternox/module/script/widget/ssa_event_dialog.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/liststore.h>

#include <optional>

#include "lanternox/core/ui/ui_utils.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/ssa/ssa.h"
#include "lanternox_files/static_data/pmd2_script_data.h"

namespace lanternox::script {

using lanternox_files::_;

namespace {

// Each row holds the id that is written back into the event and the text that the combo shows.
struct Columns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<int> id;
    Gtk::TreeModelColumn<Glib::ustring> label;
    Columns() {
        add(id);
        add(label);
    }
};

// Built once on first use and shared by both stores and by every row read, so rows are read
// through the same column record they were written with.
const Columns& columns() {
    static const Columns instance;
    return instance;
}

void fill_choice(Gtk::ComboBox& combo, const Glib::RefPtr<Gtk::ListStore>& store) {
    // Dropping earlier renderers and attributes keeps a second run on the same combo from showing
    // each label twice.
    combo.clear();
    combo.set_model(store);
    // Managed, so the combo owns the renderer and frees it.
    auto* renderer = Gtk::manage(new Gtk::CellRendererText());
    combo.pack_start(*renderer, true);
    combo.add_attribute(*renderer, "text", columns().label);
}

void select_id(Gtk::ComboBox& combo, const Glib::RefPtr<Gtk::ListStore>& store, int id) {
    // Linear search. When no row has the id, the active row stays as it was, which right after a
    // new model is no row at all.
    for (const auto& row : store->children()) {
        if (row.get_value(columns().id) == id) {
            combo.set_active(row);
            return;
        }
    }
}

// A whole number from 0 to 65535, else 0.
uint16_t u16_or_zero(const std::string& text) {
    // For example, "12" gives 12. "12a" stops after 2 of its 3 characters and "-5" is below the
    // range, so both give 0. Empty or non-numeric text makes stol throw, which also ends at 0.
    try {
        size_t used = 0;
        const long value = std::stol(text, &used, 10);
        if (used == text.size() && value >= 0 && value <= 65535) return static_cast<uint16_t>(value);
    } catch (const std::exception&) {
    }
    return 0;
}

}  // namespace

SsaEventDialogController::SsaEventDialogController(const Glib::RefPtr<Gtk::Builder>& builder_, Gtk::Window* main_window,
                                                   std::map<int, std::string> names,
                                                   const lanternox_files::Pmd2ScriptData& script_data,
                                                   std::shared_ptr<lanternox_files::SsaTrigger> edit_)
    : builder(builder_), edit(std::move(edit_)), talk_script_names(std::move(names)), scriptdata(script_data) {
    Gtk::Dialog* dialog = nullptr;
    dialog = builder_get_assert<Gtk::Dialog>(builder, "dialog_event");
    // Without a main window the dialog is left unparented.
    if (main_window) {
        dialog->set_transient_for(*main_window);
        dialog->set_attached_to(*main_window);
    }
    // A new event has no script or routine names to put in the title.
    if (!edit) {
        title = _("New Event");
        return;
    }
    const auto routines = scriptdata.common_routine_info_by_id();
    const auto name = talk_script_names.find(edit->script_id);
    const auto routine = routines.find(edit->coroutine.id);
    // A script number or routine id that the lists do not know falls back to the plain title.
    if (name == talk_script_names.end() || routine == routines.end()) {
        title = _("Edit Event");
    } else {
        title = lanternox_files::f("Edit {script_name}", fmt::arg("script_name", name->second)) + " / " +
                routine->second.name;
    }
}

int SsaEventDialogController::run() {
    auto* dialog = builder_get_assert<Gtk::Dialog>(builder, "dialog_event");
    auto* event_script = builder_get_assert<Gtk::ComboBox>(builder, "event_script");
    auto* event_coroutine = builder_get_assert<Gtk::ComboBox>(builder, "event_coroutine");
    auto* event_unk2 = builder_get_assert<Gtk::Entry>(builder, "event_unk2");
    auto* event_unk3 = builder_get_assert<Gtk::Entry>(builder, "event_unk3");
    auto* ok = builder_get_assert<Gtk::Button>(builder, "dialog_event_ok");
    dialog->set_title(title);

    // Row 0 is "None" with id -1, which reaches the event as script id -1 through the int16_t
    // cast.
    auto scripts = Gtk::ListStore::create(columns());
    auto none = *scripts->append();
    none[columns().id] = -1;
    none[columns().label] = _("None");
    for (const auto& [number, name] : talk_script_names) {
        auto row = *scripts->append();
        row[columns().id] = number;
        row[columns().label] = name;
    }
    fill_choice(*event_script, scripts);
    auto routines = Gtk::ListStore::create(columns());
    for (const auto& [id, routine] : scriptdata.common_routine_info_by_id()) {
        auto row = *routines->append();
        row[columns().id] = id;
        row[columns().label] = routine.name;
    }
    fill_choice(*event_coroutine, routines);
    if (edit) {
        select_id(*event_script, scripts, edit->script_id);
        select_id(*event_coroutine, routines, edit->coroutine.id);
        event_unk2->set_text(std::to_string(edit->unk2));
        event_unk3->set_text(std::to_string(edit->unk3));
    } else {
        // A new event starts on "None" and the first routine, so both choices have an active row
        // and OK starts enabled when any routine exists.
        event_script->set_active(0);
        event_coroutine->set_active(0);
        event_unk2->set_text("");
        event_unk3->set_text("");
    }
    // Without a script and a routine there is no event to build.
    auto update_ok = [&] { ok->set_sensitive(event_script->get_active() && event_coroutine->get_active()); };
    // Run once so that the button starts in the right state for the preselected rows.
    update_ok();
    auto script_changed = event_script->signal_changed().connect(update_ok);
    auto routine_changed = event_coroutine->signal_changed().connect(update_ok);

    const int response = dialog->run();
    dialog->hide();
    // The handler captures locals by reference, so both connections are cut before run() returns.
    script_changed.disconnect();
    routine_changed.disconnect();
    auto script_row = event_script->get_active();
    auto routine_row = event_coroutine->get_active();
    // Cancel, closing the dialog, or an OK without both rows leaves new_model as it was, which is
    // null for a fresh controller.
    if (response == Gtk::RESPONSE_OK && script_row && routine_row) {
        new_model = std::make_shared<lanternox_files::SsaTrigger>(
            &scriptdata, static_cast<uint16_t>(routine_row->get_value(columns().id)),
            u16_or_zero(event_unk2->get_text().raw()), u16_or_zero(event_unk3->get_text().raw()),
            static_cast<int16_t>(script_row->get_value(columns().id)));
    }
    return response;
}

}  // namespace lanternox::script
