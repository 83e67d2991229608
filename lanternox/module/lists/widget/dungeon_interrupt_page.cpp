/*
 * Edits the dungeon interruptions, one dungeon at a time. The constructor fills three lookup
 * stores: check types, game variables and dungeon names. It then selects the first dungeon and
 * loads that dungeon's entries into interrupt_store. Each edit handler changes a row of
 * interrupt_store and then calls write_dungeon. write_dungeon rebuilds the chosen dungeon's whole
 * entry list from the store's rows and marks the module modified. The loading flag and the null
 * model keep the handlers idle while the stores fill and when the project has no interruption
 * data.
 */
#include "lanternox/module/lists/widget/dungeon_interrupt_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/combobox.h>
#include <gtkmm/liststore.h>
#include <gtkmm/stack.h>
#include <gtkmm/treeselection.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <exception>
#include <algorithm>
#include <stdexcept>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/tasks/glib_async.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/module/lists/widget/store_rows.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/lists/inter_d.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::lists {

using lanternox_files::_;
using lanternox_files::InterDEntry;

namespace {

// Columns of interrupt_store, as the template declares them.
constexpr int INTERRUPT_COL_FLOOR = 0;
constexpr int INTERRUPT_COL_TYPE = 1;
constexpr int INTERRUPT_COL_VAR = 2;
constexpr int INTERRUPT_COL_PARAM1 = 3;
constexpr int INTERRUPT_COL_PARAM2 = 4;
constexpr int INTERRUPT_COL_TYPE_TEXT = 5;
constexpr int INTERRUPT_COL_VAR_TEXT = 6;
constexpr int INTERRUPT_COL_MUSIC = 7;

}  // namespace

// The template is loaded on the first call and reused for every later page.
LxListsDungeonInterruptPage* LxListsDungeonInterruptPage::create(ListsModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/lists/dungeon_interrupt.ui");
    return built_or_thrown(page_template.instantiate<LxListsDungeonInterruptPage>(module, item_data));
}

// An index inside the list gives the variable's own name. A negative or too large index gives a
// numbered placeholder instead. Example: with 3 names, index 5 gives "Unknown variable (5)".
std::string LxListsDungeonInterruptPage::variable_label(const std::vector<std::string>& names, long long index) {
    if (index >= 0 && static_cast<size_t>(index) < names.size()) return names[static_cast<size_t>(index)];
    return _("Unknown variable") + " (" + std::to_string(index) + ")";
}

LxListsDungeonInterruptPage::LxListsDungeonInterruptPage(BaseObjectType* cobject,
                                                         const Glib::RefPtr<Gtk::Builder>& builder,
                                                         ListsModule& module_, const ItemData&)
    : Gtk::Box(cobject), module(module_) {
    // Everything below runs in one try, so a failure is kept in construction_error instead of
    // leaving the constructor.
    try {
        dungeon_store = builder_get_assert<Gtk::ListStore>(builder, "dungeon_store");
        type_store = builder_get_assert<Gtk::ListStore>(builder, "type_store");
        var_store = builder_get_assert<Gtk::ListStore>(builder, "var_store");
        interrupt_store = builder_get_assert<Gtk::ListStore>(builder, "interrupt_store");
        list_stack = &builder_require<Gtk::Stack>(builder, "list_stack");
        cb_dungeon = &builder_require<Gtk::ComboBox>(builder, "cb_dungeon");
        interrupt_tree = &builder_require<Gtk::TreeView>(builder, "interrupt_tree");

        // Done resets loading on every way out of the block below, including the early return and
        // a throw.
        loading = true;
        {
            struct Done {
                bool& flag;
                ~Done() { flag = false; }
            } done{loading};
            // Without interruption data the constructor returns here, before any handler is
            // connected. model stays null, so the handlers that check it do nothing.
            if (!module.has_dungeon_interrupts()) {
                list_stack->set_visible_child("box_na");
                return;
            }
            model = module.get_dungeon_interrupts();
            // Each type row holds the type's value in column 0 and its translated explanation in
            // column 1. The combo handler reads these two columns back.
            for (const auto& member : lanternox_files::inter_d_entry_types()) {
                append_values(type_store, {int_value(member.value), text_value(_(member.explanation))});
            }
            const auto data = module.get_project().load_rom_data();
            // var_store row i holds index i and the variable's name. variable_names keeps the same
            // order, so variable_label can look a name up by game_var_id.
            for (size_t i = 0; i < data->script_data.game_variables.size(); ++i) {
                variable_names.push_back(data->script_data.game_variables[i].name);
                append_values(var_store, {int_value(static_cast<int>(i)), text_value(variable_names.back())});
            }
            const std::vector<std::string> names =
                module.get_project().get_string_provider()->get_all(StringType::DUNGEON_NAMES_MAIN);
            // There is one row per dungeon in the model. A dungeon past the end of the name list
            // gets an empty label.
            for (size_t i = 0; i < model->list_dungeons.size(); ++i) {
                append_values(dungeon_store, {int_value(static_cast<int>(i)), text_value(i < names.size() ? names[i] : "")});
            }
            // The changed signal is not connected yet, and on_cb_dungeon_changed returns while
            // loading is set. This selection alone therefore fills no rows.
            if (!model->list_dungeons.empty()) cb_dungeon->set_active(0);
            list_stack->set_visible_child("box_list");
        }
        // This is called after the block, so loading is false again and the first dungeon's
        // entries reach interrupt_store.
        on_cb_dungeon_changed();

        cb_dungeon->signal_changed().connect([this] { on_cb_dungeon_changed(); });
        struct Number {
            const char* id;
            int column;
        };
        // The floor and both parameters share one handler, told apart by the store column each
        // renderer edits.
        for (const Number number : {Number{"text_floor", INTERRUPT_COL_FLOOR}, Number{"text_param1", INTERRUPT_COL_PARAM1},
                                    Number{"text_param2", INTERRUPT_COL_PARAM2}}) {
            builder_require<Gtk::CellRendererText>(builder, number.id)
                ->signal_edited()
                .connect(catch_overflow<u8>([this, column = number.column](const Glib::ustring& path,
                                                                          const Glib::ustring& text) {
                    on_number_edited(column, path, text);
                }));
        }
        // The chosen choice is copied out of the combo's store before the call is deferred.
        auto connect_combo = [&](const char* id, int value_column, int text_column) {
            // The handler runs through glib_async, not inside the renderer's signal.
            // on_combo_changed still checks loading when it runs.
            auto deferred = glib_async(*this, [this, value_column, text_column](const Glib::ustring& path, int value,
                                                                                 const std::string& text) {
                on_combo_changed(value_column, text_column, path, value, text);
            });
            builder_require<Gtk::CellRendererCombo>(builder, id)
                ->signal_changed()
                .connect([deferred](const Glib::ustring& path, const Gtk::TreeModel::iterator& chosen) mutable {
                    int value = 0;
                    Glib::ustring text;
                    // In both type_store and var_store, column 0 is the value and column 1 its
                    // label, as the constructor filled them.
                    chosen->get_value(0, value);
                    chosen->get_value(1, text);
                    deferred(path, value, text.raw());
                });
        };
        connect_combo("combo_type", INTERRUPT_COL_TYPE, INTERRUPT_COL_TYPE_TEXT);
        connect_combo("combo_game_var", INTERRUPT_COL_VAR, INTERRUPT_COL_VAR_TEXT);
        // The handler flips the flag stored in the row rather than reading the renderer's state.
        builder_require<Gtk::CellRendererToggle>(builder, "continue_music")
            ->signal_toggled()
            .connect([this](const Glib::ustring& path) { on_continue_music_toggled(path); });
        builder_require<Gtk::Button>(builder, "btn_add").signal_clicked().connect([this] { on_btn_add_clicked(); });
        builder_require<Gtk::Button>(builder, "btn_remove").signal_clicked().connect([this] {
            on_btn_remove_clicked();
        });
        builder_require<Gtk::Button>(builder, "btn_help").signal_clicked().connect([this] { on_btn_help_clicked(); });
    } catch (...) {
        construction_error = std::current_exception();
    }
}

size_t LxListsDungeonInterruptPage::chosen_dungeon() const {
    // With no active row, get_active_row_number gives -1, which is read as dungeon 0. Callers
    // still compare the result against the list size, so an empty dungeon list ends in an early
    // return.
    const int active = cb_dungeon->get_active_row_number();
    return active < 0 ? 0 : static_cast<size_t>(active);
}

void LxListsDungeonInterruptPage::on_cb_dungeon_changed() {
    // loading is set while the constructor fills the stores; model is null when the project has no
    // interruption data.
    if (loading || !model) return;
    // The store is cleared before the range check, so an out-of-range dungeon shows an empty list.
    interrupt_store->clear();
    const size_t dungeon = chosen_dungeon();
    if (dungeon >= model->list_dungeons.size()) return;
    for (const InterDEntry& entry : model->list_dungeons[dungeon]) {
        // The type member supplies both the value column and the translated label of the row.
        const auto& type = lanternox_files::inter_d_entry_type_member(entry.ent_type);
        append_values(interrupt_store,
                      {int_value(entry.floor), int_value(type.value), int_value(entry.game_var_id),
                       int_value(entry.param1), int_value(entry.param2), text_value(_(type.explanation)),
                       text_value(variable_label(variable_names, entry.game_var_id)),
                       bool_value(entry.continue_music)});
    }
}

// The store is the source of truth after any edit. Its rows are read in order, and together they
// replace the chosen dungeon's whole list.
void LxListsDungeonInterruptPage::write_dungeon() {
    const size_t dungeon = chosen_dungeon();
    if (!model || dungeon >= model->list_dungeons.size()) return;
    std::vector<InterDEntry> entries;
    for (const auto& row : interrupt_store->children()) {
        int floor = 0, type = 0, var = 0, param1 = 0, param2 = 0;
        bool music = false;
        row->get_value(INTERRUPT_COL_FLOOR, floor);
        row->get_value(INTERRUPT_COL_TYPE, type);
        row->get_value(INTERRUPT_COL_VAR, var);
        row->get_value(INTERRUPT_COL_PARAM1, param1);
        row->get_value(INTERRUPT_COL_PARAM2, param2);
        row->get_value(INTERRUPT_COL_MUSIC, music);
        const auto member = lanternox_files::inter_d_entry_type_of(type);
        // A throw here leaves the model unchanged, because entries is only assigned after every
        // row has been read.
        if (!member) throw std::logic_error("A row holds an unknown check type.");
        entries.push_back({u8::plain(floor), member->type, u16::plain(var), u8::plain(param1), u8::plain(param2),
                           music});
    }
    model->list_dungeons[dungeon] = std::move(entries);
    // The marking follows every write, even when the rebuilt list equals the old one.
    module.mark_dungeon_interrupts_as_modified();
}

void LxListsDungeonInterruptPage::on_number_edited(int column, const Glib::ustring& path, const Glib::ustring& text) {
    // Text that from_text rejects leaves both the row and the model unchanged.
    const std::optional<uint8_t> number = u8::from_text(text.raw());
    if (!number) return;
    // The path may no longer name a row; the edit is then dropped.
    Gtk::TreeModel::iterator iter = interrupt_store->get_iter(path);
    if (!iter) return;
    iter->set_value(column, static_cast<int>(*number));
    write_dungeon();
}

void LxListsDungeonInterruptPage::on_combo_changed(int value_column, int text_column, const Glib::ustring& path,
                                                   int value, const std::string& text) {
    // This check matters because the call is deferred and can arrive after the handler was queued.
    if (loading) return;
    Gtk::TreeModel::iterator iter = interrupt_store->get_iter(path);
    if (!iter) return;
    iter->set_value(value_column, value);
    iter->set_value(text_column, Glib::ustring(text));
    write_dungeon();
}

void LxListsDungeonInterruptPage::on_continue_music_toggled(const Glib::ustring& path) {
    Gtk::TreeModel::iterator iter = interrupt_store->get_iter(path);
    if (!iter) return;
    bool music = false;
    iter->get_value(INTERRUPT_COL_MUSIC, music);
    // The new value is stored before write_dungeon reads the rows back.
    iter->set_value(INTERRUPT_COL_MUSIC, !music);
    write_dungeon();
}

void LxListsDungeonInterruptPage::on_btn_add_clicked() {
    if (!model) return;
    // The new row has floor 0, the first check type, variable 0 (labelled by variable_label), both
    // parameters 0 and music off. write_dungeon then appends it to the model's list.
    const auto& type = lanternox_files::inter_d_entry_types().front();
    append_values(interrupt_store, {int_value(0), int_value(type.value), int_value(0), int_value(0), int_value(0),
                                    text_value(_(type.explanation)), text_value(variable_label(variable_names, 0)),
                                    bool_value(false)});
    write_dungeon();
}

void LxListsDungeonInterruptPage::on_btn_remove_clicked() {
    if (!model) return;
    std::vector<Gtk::TreeModel::Path> selected = interrupt_tree->get_selection()->get_selected_rows();
    // Rows are erased from the highest path down, because erasing a row shifts the paths of the
    // rows after it. Example: with rows 1 and 3 selected, row 3 is erased first, so path 1 still
    // names the original row.
    std::sort(selected.begin(), selected.end());
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        if (Gtk::TreeModel::iterator iter = interrupt_store->get_iter(*it)) interrupt_store->erase(iter);
    }
    // The list is written even when nothing was selected.
    write_dungeon();
}

void LxListsDungeonInterruptPage::on_btn_help_clicked() {
    // A modal info dialog, parented to the page's top-level window when the cast finds one. run()
    // blocks until OK is pressed.
    LanternoxMessageDialog help(
        dynamic_cast<Gtk::Window*>(get_toplevel()), Gtk::DIALOG_DESTROY_WITH_PARENT, Gtk::MESSAGE_INFO,
        Gtk::BUTTONS_OK,
        _("Here you can edit dungeon interruptions. \nInterruptions can occur when transitioning to next floor (e.g. "
          "for an interruption defined at floor 3 it will occur when going from floor 2 to 3). \nScript-side, it "
          "works exactly as if you finished the dungeon (call to common routines GETOUT_SCENARIO_DUNGEON or "
          "GETOUT_REQUEST_DUNGEON). \nOnly one interruption is allowed per floor. \nOne condition can be defined for "
          "each interruption. If not met, the game goes to the next floor as normal. \nParameters function by check "
          "type: \n - Always: 0, 0\n - Flag Not Set: flag_id, 0\n - Flag Set: flag_id, 0\n - Scenario Equals: "
          "scenario, level\n - Scenario Below or Equal: scenario, level\n - Scenario Greater or Equal: scenario, "
          "level"));
    help.run();
}

}  // namespace lanternox::lists
