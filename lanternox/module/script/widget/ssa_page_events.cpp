// The scene page's events: their list, and adding, editing and removing them with the event dialog.

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <map>
#include <string>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/module/script/module.h"
#include "lanternox/module/script/widget/ssa_event_dialog.h"
#include "lanternox/module/script/widget/ssa_page.h"
#include "lanternox/module/script/widget/ssa_page_helpers.h"
#include "lanternox/module/script/widget/ssa_page_stores.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/ssa/ssa.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::script {

using lanternox_files::_;
using lanternox_files::SsaTrigger;
using ssa_page_detail::file_shortname;

// Gives the events list its model and its four text columns, then adds one row per trigger in the
// order of ssa->triggers, so a row's position starts out equal to the trigger's index that trigger
// areas use as their trigger_id.
void LxScriptSsaPage::init_events_list() {
    const auto& ec = stores->events_list_columns;
    ssa_events->set_model(stores->events);
    auto text_column = [this](const char* title, const auto& column) {
        auto* renderer = Gtk::manage(new Gtk::CellRendererText());
        auto* view_column = Gtk::manage(new Gtk::TreeViewColumn(_(title), *renderer));
        view_column->add_attribute(*renderer, "text", column);
        view_column->set_resizable(true);
        ssa_events->append_column(*view_column);
    };
    text_column("Triggered Script", ec.script);
    text_column("Coroutine", ec.coroutine);
    text_column("Unk2", ec.unk2);
    text_column("Unk3", ec.unk3);
    for (const auto& event : ssa->triggers) write_event_row(*stores->events->append(), event);
}

// The row keeps the shared pointer itself, so edit and remove find the model object by identity
// rather than by row position; the script column shows the talk-script name for the event's
// script_id, not the raw number.
void LxScriptSsaPage::write_event_row(const Gtk::TreeRow& row, const std::shared_ptr<SsaTrigger>& event) {
    const auto& ec = stores->events_list_columns;
    row[ec.event] = event;
    row[ec.coroutine] = event->coroutine.name;
    row[ec.script] = get_talk_script_name(event->script_id);
    row[ec.unk2] = event->unk2;
    row[ec.unk3] = event->unk3;
}

// Trigger-area rows show which event they name, so any change to the events rewrites every area
// row in every sector (i is the sector index), then redraws the canvas once.
void LxScriptSsaPage::refresh_all_trigger_rows() {
    for (size_t i = 0; i < ssa->layer_list.size(); ++i) {
        for (const auto& area : ssa->layer_list[i]->events) refresh_list_entry_for(area, i);
    }
    queue_canvas_redraw();
}

std::map<int, std::string> LxScriptSsaPage::event_dialog_script_names() const {
    std::map<int, std::string> names;
    // Keys are the numbers entities and events use, so an acting scene's single script is keyed 0;
    // if two file names give the same number, the later one in item_data->scripts wins.
    for (const auto& script : item_data->scripts) names[scene_script_number(script)] = file_shortname(script);
    return names;
}

void LxScriptSsaPage::on_tool_events_add_clicked() {
    ensure_dialogs();
    SsaEventDialogController controller(builder, main_window_or_null(), event_dialog_script_names(),
                                        static_data->script_data);
    // A cancelled dialog or one that yields no event leaves the scene untouched.
    if (controller.run() != Gtk::RESPONSE_OK || !controller.get_event()) return;
    auto event = controller.get_event();
    // Appended at the end, the new event's index is the old count, so no existing trigger_id
    // changes meaning.
    ssa->triggers.push_back(event);
    write_event_row(*stores->events->append(), event);
    // The choice store gets a matching row so the new event can be picked right away.
    auto choice = *stores->event_choices->append();
    choice[stores->event_columns.event] = event;
    choice[stores->event_columns.label] = event_choice_label(*event);
    refresh_all_trigger_rows();
    mark_modified();
}

void LxScriptSsaPage::on_tool_events_edit_clicked() {
    auto selected = ssa_events->get_selection()->get_selected();
    if (!selected) return;
    auto event = selected->get_value(stores->events_list_columns.event);
    ensure_dialogs();
    SsaEventDialogController controller(builder, main_window_or_null(), event_dialog_script_names(),
                                        static_data->script_data, event);
    if (controller.run() != Gtk::RESPONSE_OK || !controller.get_event()) return;
    // In place: trigger areas, lists and choices keep referring to this event.
    const auto& edited = *controller.get_event();
    event->coroutine = edited.coroutine;
    event->script_id = edited.script_id;
    event->unk2 = edited.unk2;
    event->unk3 = edited.unk3;
    // Rows are matched by pointer and only the first match is relabelled.
    for (const auto& row : stores->event_choices->children()) {
        if (row.get_value(stores->event_columns.event) == event) {
            row[stores->event_columns.label] = event_choice_label(*event);
            break;
        }
    }
    refresh_all_trigger_rows();
    write_event_row(*selected, event);
    mark_modified();
}

void LxScriptSsaPage::on_tool_events_remove_clicked() {
    auto selected = ssa_events->get_selection()->get_selected();
    if (!selected) return;
    auto event = selected->get_value(stores->events_list_columns.event);
    // The list row goes before the model is searched; the index is taken from ssa->triggers, not
    // from the row.
    stores->events->erase(selected);
    auto found = std::find(ssa->triggers.begin(), ssa->triggers.end(), event);
    if (found == ssa->triggers.end()) return;
    // Worked example: with triggers [A, B, C], removing B gives k = 1; areas naming 1 now name 0
    // (event A), areas naming 2 now name 1 (C again), and areas naming 0 keep it.
    const auto k = static_cast<uint16_t>(found - ssa->triggers.begin());
    ssa->triggers.erase(found);
    for (const auto& row : stores->event_choices->children()) {
        if (row.get_value(stores->event_columns.event) == event) {
            stores->event_choices->erase(row);
            break;
        }
    }
    for (const auto& layer : ssa->layer_list) {
        for (const auto& area : layer->events) {
            if (area->trigger_id == k) {
                area->trigger_id = 0;
            } else if (area->trigger_id > k) {
                --area->trigger_id;
            }
        }
    }
    refresh_all_trigger_rows();
    mark_modified();
}

}  // namespace lanternox::script
