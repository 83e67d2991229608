/*
 * Builds the dungeon list page and its two dialogs: one that lists validation errors of the
 * dungeon list for the user to tick and fix, and one that edits dungeon grouping with drag and
 * drop over a DungeonGroupsStore. Each dialog runs modally, and only an Apply response changes the
 * module, after which the dungeon list and mappa are saved and the tree rebuilt. The fix flow
 * snapshots the list and floor lists, so a failing fix restores both. The page also defines the
 * placeholder page for an invalid dungeon, whose button requests the dungeon list. Signal
 * connections are kept so that destruction can disconnect them before the dialogs are destroyed.
 */
#include "lanternox/module/dungeon/widget/dungeon_main_page.h"

#include <gtk/gtk.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/dialog.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/selectiondata.h>
#include <gtkmm/targetentry.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/dungeon/dungeon_fixes.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox/module/dungeon/widget/dungeon_groups_store.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/dungeon_data/dungeon_validator.h"

namespace lanternox::dungeon {

using lanternox_files::_;
namespace lf = lanternox_files;

namespace {

// Used for both drag source and destination with TARGET_SAME_WIDGET, so rows can only be dragged
// within tree_grouped.
constexpr const char* list_page_DRAG_TARGET = "MY_TREE_MODEL_ROW";

// Without a main window the dialog is left unattached and is not made transient.
void list_page_attach(Gtk::Dialog& dialog) {
    if (auto* parent = main_window_or_null()) {
        dialog.set_attached_to(*parent);
        dialog.set_transient_for(*parent);
    }
}

// Set of every dungeon id in a grouping, members included. Used to check that regrouping neither
// lost nor added a dungeon.
std::set<int> list_page_ids_of(const std::vector<DungeonGroupOrId>& dungeons) {
    std::set<int> ids;
    for (const auto& element : dungeons) {
        if (const auto* group = std::get_if<DungeonGroup>(&element)) {
            ids.insert(group->dungeon_ids.begin(), group->dungeon_ids.end());
        } else {
            ids.insert(std::get<int>(element));
        }
    }
    return ids;
}

}  // namespace

// The template is loaded once per process and reused. An error captured during construction is
// passed to built_or_thrown together with the page.
LxDungeonMainPage* LxDungeonMainPage::create(DungeonModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/dungeon/main.ui");
    auto* page = page_template.instantiate<LxDungeonMainPage>(module, item_data);
    return built_or_thrown(page, page->construction_error);
}

LxDungeonMainPage::LxDungeonMainPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder_,
                                     DungeonModule& module_, const ItemData&)
    : Gtk::Box(cobject), module(module_), builder(builder_) {
    // Exceptions are stored rather than thrown out of a constructor that the builder calls.
    try {
        build();
    } catch (...) {
        construction_error = std::current_exception();
    }
}

void LxDungeonMainPage::build() {
    dialog_fix_dungeon_errors = &builder_require<Gtk::Dialog>(builder, "dialog_fix_dungeon_errors");
    dialog_groups = &builder_require<Gtk::Dialog>(builder, "dialog_groups");
    fix_dungeons_img = &builder_require<Gtk::Image>(builder, "fix_dungeons_img");
    edit_groups_img = &builder_require<Gtk::Image>(builder, "edit_groups_img");
    tree_grouped = &builder_require<Gtk::TreeView>(builder, "tree_grouped");
    store_dungeon_errors = builder_require<Gtk::ListStore>(builder, "store_dungeon_errors");
    store_grouped_dungeons = builder_require<Gtk::TreeStore>(builder, "store_grouped_dungeons");
    auto* fix_toggle = builder_require<Gtk::CellRendererToggle>(builder, "cr_errors_fix").get();
    // The callbacks capture `this`, so the store must not outlive the page.
    groups = std::make_unique<DungeonGroupsStore>(
        store_grouped_dungeons, [this](int id) { return module.generate_group_label(id); },
        [this](int id) { return main_name(id); });

    const std::vector<Gtk::TargetEntry> targets{Gtk::TargetEntry(list_page_DRAG_TARGET, Gtk::TARGET_SAME_WIDGET, 0)};
    // Drags start only with the first mouse button and are moves.
    tree_grouped->enable_model_drag_source(targets, Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
    tree_grouped->enable_model_drag_dest(targets, Gdk::ACTION_MOVE);

    connections.push_back(builder_require<Gtk::Button>(builder, "fix_dungeons")
                              .signal_clicked()
                              .connect(sigc::mem_fun(*this, &LxDungeonMainPage::on_fix_dungeons_clicked)));
    connections.push_back(builder_require<Gtk::Button>(builder, "edit_groups")
                              .signal_clicked()
                              .connect(sigc::mem_fun(*this, &LxDungeonMainPage::on_edit_groups_clicked)));
    connections.push_back(
        fix_toggle->signal_toggled().connect(sigc::mem_fun(*this, &LxDungeonMainPage::on_cr_errors_fix_toggled)));
    connections.push_back(tree_grouped->signal_drag_data_get().connect(
        sigc::mem_fun(*this, &LxDungeonMainPage::on_tree_grouped_drag_data_get)));
    // Before the tree view's own handler, which would hand the drop to the store.
    connections.push_back(tree_grouped->signal_drag_data_received().connect(
        sigc::mem_fun(*this, &LxDungeonMainPage::on_tree_grouped_drag_data_received), false));
}

LxDungeonMainPage::~LxDungeonMainPage() {
    on_self_destroy();
}

// Handlers are disconnected first, so no signal reaches the page while its dialogs are being
// destroyed. The pointers are then cleared.
void LxDungeonMainPage::on_self_destroy() {
    for (auto& connection : connections) connection.disconnect();
    connections.clear();
    safe_destroy(edit_groups_img);
    edit_groups_img = nullptr;
    safe_destroy(fix_dungeons_img);
    fix_dungeons_img = nullptr;
    safe_destroy(dialog_fix_dungeon_errors);
    dialog_fix_dungeon_errors = nullptr;
    safe_destroy(dialog_groups);
    dialog_groups = nullptr;
}

std::string LxDungeonMainPage::main_name(int dungeon_id) {
    return module.get_project().get_string_provider()->get_value(StringType::DUNGEON_NAMES_MAIN,
                                                                 static_cast<size_t>(dungeon_id));
}

// --- Error fixer -------------------------------------------------------------------------------

void LxDungeonMainPage::on_fix_dungeons_clicked() {
    // Validates before listing, so the dialog shows the list's current state.
    list_page_attach(*dialog_fix_dungeon_errors);
    dialog_fix_dungeon_errors->resize(900, 520);
    auto& list = module.get_dungeon_list();
    auto& validator = module.get_validator();
    validator.validate(list);
    store_dungeon_errors->clear();
    listed_errors.clear();
    auto errors = validator.errors;
    // Stable, so errors of one dungeon keep the validator's order.
    std::stable_sort(errors.begin(), errors.end(),
                     [](const auto& a, const auto& b) { return a->dungeon_id < b->dungeon_id; });
    for (const auto& error : errors) {
        // Total floor count errors are not offered to the user; they are fixed automatically after
        // the chosen fixes.
        if (dynamic_cast<lf::DungeonTotalFloorCountInvalidError*>(error.get())) continue;
        if (auto* reused = dynamic_cast<lf::FloorReusedError*>(error.get())) {
            reused->reused_of_dungeon_name = "dungeon " + std::to_string(reused->reused_of_dungeon_with_id) + " (" +
                                             main_name(reused->reused_of_dungeon_with_id) + ")";
        }
        // Columns: 0 the fix toggle (on by default), 1 the "id: name" label, 2 the id, 3 to 5
        // wrapped name, description and solution, and 6 the error's index in listed_errors, which
        // maps a row back to its error object.
        auto row = store_dungeon_errors->append();
        row->set_value(0, true);
        row->set_value(1, Glib::ustring(std::to_string(error->dungeon_id) + ": " + main_name(error->dungeon_id)));
        row->set_value(2, error->dungeon_id);
        row->set_value(3, Glib::ustring(wrap_text(error->name())));
        row->set_value(4, Glib::ustring(wrap_text(error->description())));
        row->set_value(5, Glib::ustring(wrap_text(dungeon_error_solution(*error))));
        row->set_value(6, static_cast<int>(listed_errors.size()));
        listed_errors.push_back(error);
    }
    const int response = dialog_fix_dungeon_errors->run();
    dialog_fix_dungeon_errors->hide();
    if (response != Gtk::RESPONSE_APPLY) return;

    // All or nothing: a fix that fails (a new floor needs floor list 0 to copy) takes back the
    // fixes before it.
    auto& floor_lists = module.get_mappa()->floor_lists;
    // Copies taken before any fix, to restore if one fails.
    const auto list_before = list;
    const auto floor_lists_before = floor_lists;
    try {
        for (const auto& row : store_dungeon_errors->children()) {
            bool fix = false;
            int index = 0;
            row->get_value(0, fix);
            row->get_value(6, index);
            if (fix) apply_dungeon_fix(module, list, *listed_errors.at(static_cast<size_t>(index)));
        }
        validator.validate(list);
        // Iterates a copy, so the loop does not rely on validator.errors staying unchanged while
        // fixes are applied.
        const auto after_fixes = validator.errors;
        for (const auto& error : after_fixes) {
            if (dynamic_cast<lf::DungeonTotalFloorCountInvalidError*>(error.get())) apply_dungeon_fix(module, list, *error);
        }
    } catch (...) {
        // Restores both snapshots and revalidates, so the validator's errors match the restored
        // list.
        list = list_before;
        floor_lists = floor_lists_before;
        validator.validate(list);
        listed_errors.clear();
        display_failure(std::current_exception(), _("Fix Dungeon Errors"),
                        _("The dungeon errors could not be fixed. Nothing was changed."));
        return;
    }
    // Validates once more to choose between the success and the remaining-errors message. The list
    // is saved in both cases.
    const bool valid = validator.validate(list);
    {
        LanternoxMessageDialog box(
            main_window_or_null(), Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT,
            valid ? Gtk::MESSAGE_INFO : Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK,
            valid ? _("Dungeon Errors were successfully fixed.")
                  : _("Dungeon Errors were fixed.\nHowever there are still errors left. Re-open the dialog to fix the "
                      "rest. If they are still not fixed, please report a bug!"),
            {.is_success = valid ? std::optional<bool>(true) : std::nullopt, .title = _("Fix Dungeon Errors")});
        box.run();
    }
    listed_errors.clear();
    module.save_dungeon_list(list);
    module.save_mappa();
    module.mark_root_as_modified();
    module.rebuild_dungeon_tree();
}

// A path that no longer names a row is ignored.
void LxDungeonMainPage::on_cr_errors_fix_toggled(const Glib::ustring& path) {
    auto row = store_dungeon_errors->get_iter(path);
    if (!row) return;
    bool fix = false;
    row->get_value(0, fix);
    row->set_value(0, !fix);
}

// --- Group editor ------------------------------------------------------------------------------

void LxDungeonMainPage::on_edit_groups_clicked() {
    // Grouping is only offered for a valid list.
    if (!module.get_validator().validate(module.get_dungeon_list())) {
        display_error(nullptr, _("The game currently contains invalid dungeons. Please click 'Fix Dungeon Errors' first."));
        return;
    }
    list_page_attach(*dialog_groups);
    const auto dungeons = module.load_dungeons();
    groups->fill(dungeons);
    // Taken before the dialog runs, for the completeness check after Apply.
    const auto all_ids = list_page_ids_of(dungeons);
    const int response = dialog_groups->run();
    dialog_groups->hide();
    if (response != Gtk::RESPONSE_APPLY) return;
    try {
        // collect throws lanternox_files::Error for rows that break the two-level form; the catch
        // below reports it.
        auto result = groups->collect();
        // Stable sort by id: a single dungeon by its id, a group by its conversion to int.
        std::stable_sort(result.begin(), result.end(), [](const DungeonGroupOrId& a, const DungeonGroupOrId& b) {
            const auto value = [](const DungeonGroupOrId& e) {
                return std::holds_alternative<int>(e) ? std::get<int>(e) : static_cast<int>(std::get<DungeonGroup>(e));
            };
            return value(a) < value(b);
        });
        // Set comparison catches ids that are missing or new, not ids that appear twice.
        if (list_page_ids_of(result) != all_ids) {
            display_error(nullptr, _("Dungeons were missing in the list. This is a bug in Lanternox! Please try again "
                                     "and report this!"),
                          {.error_title = _("Failed regrouping the dungeons.")});
            return;
        }
        module.regroup_dungeons(result);
    } catch (...) {
        display_failure(std::current_exception(), _("Failed regrouping the dungeons."),
                        _("An internal error occurred:"));
    }
}

void LxDungeonMainPage::on_tree_grouped_drag_data_get(const Glib::RefPtr<Gdk::DragContext>&,
                                                     Gtk::SelectionData& data, guint, guint) {
    // The drag carries the selected row's id as decimal text. A group row yields no id, so no data
    // is set and the drop is ignored.
    const auto selected = tree_grouped->get_selection()->get_selected();
    if (const auto id = groups->drag_id(selected)) {
        const auto text = std::to_string(*id);
        data.set(data.get_target(), 8, reinterpret_cast<const guint8*>(text.data()), static_cast<int>(text.size()));
    }
}

void LxDungeonMainPage::on_tree_grouped_drag_data_received(const Glib::RefPtr<Gdk::DragContext>& context, int x,
                                                          int y, const Gtk::SelectionData& data, guint, guint time) {
    // The drop is carried out here; the store must not insert a row of its own.
    g_signal_stop_emission_by_name(tree_grouped->gobj(), "drag-data-received");
    const auto finish = [&] {
        if (context->get_selected_action() == Gdk::ACTION_MOVE) context->drag_finish(true, false, time);
    };
    // Empty or non-numeric data ends the drag without changing any rows.
    const auto text = data.get_length() > 0 ? data.get_data_as_string() : std::string();
    if (text.empty()) return finish();
    int dragged = 0;
    try {
        dragged = std::stoi(text);
    } catch (const std::exception&) {
        return finish();
    }
    Gtk::TreeModel::Path target;
    Gtk::TreeViewDropPosition position = Gtk::TREE_VIEW_DROP_BEFORE;
    // A position that is not over any row also ends the drag without a change.
    if (!tree_grouped->get_dest_row_at_pos(x, y, target, position)) return finish();
    std::optional<Gtk::TreeModel::Path> made_group;
    const auto moved = groups->drop(dragged, target, position, &made_group);
    if (made_group) tree_grouped->expand_row(*made_group, false);
    if (moved) {
        tree_grouped->expand_to_path(*moved);
        tree_grouped->get_selection()->select(*moved);
        tree_grouped->scroll_to_row(*moved, 0.5);
    }
    // drag_finish is called with delete false, so GTK does not remove the source row; drop already
    // moved it.
    finish();
}

// --- Invalid dungeon page ----------------------------------------------------------------------

LxDungeonInvalidDungeonPage* LxDungeonInvalidDungeonPage::create(DungeonModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/dungeon/invalid.ui");
    auto* page = page_template.instantiate<LxDungeonInvalidDungeonPage>(module, item_data);
    return built_or_thrown(page, page->construction_error);
}

LxDungeonInvalidDungeonPage::LxDungeonInvalidDungeonPage(BaseObjectType* cobject,
                                                         const Glib::RefPtr<Gtk::Builder>& builder,
                                                         DungeonModule& module_, const ItemData& item_data)
    : Gtk::Box(cobject), module(module_) {
    try {
        build(builder, item_data);
    } catch (...) {
        construction_error = std::current_exception();
    }
}

void LxDungeonInvalidDungeonPage::build(const Glib::RefPtr<Gtk::Builder>& builder, const ItemData& item_data) {
    // The item data must carry a DungeonViewInfo; without it construction fails and the error is
    // kept.
    const auto info = item_data.record<DungeonViewInfo>();
    if (!info) throw std::invalid_argument("An invalid dungeon page needs the dungeon's item data.");
    dungeon_name = module.get_project().get_string_provider()->get_value(StringType::DUNGEON_NAMES_MAIN,
                                                                         static_cast<size_t>(info->dungeon_id));
    builder_require<Gtk::Label>(builder, "label_dungeon_name").set_text(dungeon_name);
    builder_require<Gtk::Button>(builder, "btn_goto")
        .signal_clicked()
        .connect(sigc::mem_fun(*this, &LxDungeonInvalidDungeonPage::on_btn_goto_clicked));
}

// Opens the dungeon list page, where the error fixer is.
void LxDungeonInvalidDungeonPage::on_btn_goto_clicked() {
    module.get_project().request_open(OpenRequest(REQUEST_TYPE_DUNGEONS));
}

}  // namespace lanternox::dungeon
