/*
 * Edits the script object list through a list store that holds one row per object: id, name, a
 * 16-bit type, the 16-bit unk2 split into low and high bytes, and unk3 as a flag. Cell handlers
 * write only to the store. The deferred row-changed handler copies the whole row back into the
 * object, republishes the list into the ROM's script data and marks the objects modified. Adding
 * appends a "NULL" object whose id is the list size, and removal only shows the not-implemented
 * box.
 */
#include "lanternox/module/lists/controller/object_list_controller.h"

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treepath.h>

#include <spdlog/spdlog.h>

#include <exception>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/module/lists/controller/list_controller_support.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/module/lists/widget/store_rows.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/lists/object_list_bin.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::lists {

using lanternox_files::_;

ObjectListController::ObjectListController(ListsModule& module_, const ItemData& item_data_)
    : ListBaseController(module_, item_data_) {}

Gtk::Widget* ObjectListController::get_view() {
    return load_list_stack("object_list.glade", lists.has_object_list(), [this] {
        // list_store must be set before load(), because refresh_list fills it.
        list_store = object<Gtk::ListStore>("list_store");
        share_list();
        load();
    });
}

// Copies the entire list, so each change must call this again for the script data to see it.
void ObjectListController::share_list() {
    lists.get_project().load_rom_data()->script_data.objects = lists.get_object_list()->list;
}

void ObjectListController::refresh_list() {
    list_store->clear();
    // unk2 is shown as two byte columns: 770 (0x0302) shows low 2 and high 3.
    for (const auto& object : lists.get_object_list()->list) {
        append_values(list_store, {int_value(object.id), text_value(object.name), int_value(object.unk1),
                                   int_value(object.unk2 & 0xff), int_value(object.unk2 >> 8),
                                   bool_value(object.unk3 != 0)});
    }
}

// Length is counted in characters. Code points at or above 256 are refused.
std::optional<std::string> ObjectListController::name_problem(const Glib::ustring& name) {
    if (name.length() > lanternox_files::OBJECT_NAME_MAX) return _("Object name has more than 10 characters.");
    for (gunichar c : name) {
        if (c >= 256) return _("Object name has non-ASCII characters.");
    }
    return std::nullopt;
}

ListBaseController::HandlerTable ObjectListController::handlers() {
    HandlerTable table = ListBaseController::handlers();
    // catch_overflow refuses values outside 0..max before on_number_edited is reached.
    auto number_cell = [this](int column, long long max) {
        return on<Gtk::CellRendererText>([this, column, max](Gtk::CellRendererText& cell) {
            cell.signal_edited().connect(sigc::track_obj(
                catch_overflow(0, max, [this, column](const Glib::ustring& path, const Glib::ustring& text) {
                    on_number_edited(column, path, text);
                }),
                *this));
        });
    };
    table.insert(table.end(), {
        {"on_btn_add_clicked", on_clicked([this] { on_btn_add_clicked(); })},
        {"on_btn_remove_clicked", on_clicked([this] { on_btn_remove_clicked(); })},
        {"on_cr_name_edited", on<Gtk::CellRendererText>([this](Gtk::CellRendererText& cell) {
             cell.signal_edited().connect(sigc::mem_fun(*this, &ObjectListController::on_cr_name_edited));
         })},
        {"on_cr_type_edited", number_cell(COL_TYPE, u16::MAX)},
        {"on_cr_unk21_edited", number_cell(COL_LOW, u8::MAX)},
        {"on_cr_unk22_edited", number_cell(COL_HIGH, u8::MAX)},
        {"on_cr_flag_toggled", on<Gtk::CellRendererToggle>([this](Gtk::CellRendererToggle& cell) {
             cell.signal_toggled().connect(sigc::mem_fun(*this, &ObjectListController::on_cr_flag_toggled));
         })},
        {"on_list_store_row_changed",
         on_row_changed_later([this](const Gtk::TreePath& path) { on_list_store_row_changed(path); })},
    });
    return table;
}

void ObjectListController::on_btn_add_clicked() {
    const auto objects = lists.get_object_list();
    lanternox_files::Pmd2ScriptObject object;
    // The id is the object's position, and u16::checked throws once the list holds 65536 objects.
    object.id = u16::checked(static_cast<long long>(objects->list.size()));
    object.name = "NULL";
    // The store row is appended before the object is pushed. Row-change handling is deferred, so
    // by the time it runs it finds the object already in the list.
    append_values(list_store, {int_value(object.id), text_value(object.name), int_value(0), int_value(0), int_value(0),
                               bool_value(false)});
    objects->list.push_back(object);
    share_list();
    lists.mark_objects_as_modified();
}

void ObjectListController::on_btn_remove_clicked() {
    show_not_implemented(widget<Gtk::Widget>("list_stack"));
}

void ObjectListController::on_cr_name_edited(const Glib::ustring& path, const Glib::ustring& text) {
    if (const auto problem = name_problem(text)) {
        display_error(std::make_exception_ptr(lanternox_files::UserValueError(*problem)), *problem,
                      {.error_title = _("Invalid object name"), .should_report = false});
        return;
    }
    if (auto iter = list_store->get_iter(path)) iter->set_value(COL_NAME, text);
}

void ObjectListController::on_number_edited(int column, const Glib::ustring& path, const Glib::ustring& text) {
    const std::optional<uint16_t> value = u16::from_text(text.raw());
    if (!value) return;
    // The byte columns throw above 255 before the cell is written, and an unparsable text leaves
    // the cell unchanged.
    if (column != COL_TYPE) u8::checked(*value);
    if (auto iter = list_store->get_iter(path)) iter->set_value(column, static_cast<int>(*value));
}

void ObjectListController::on_cr_flag_toggled(const Glib::ustring& path) {
    auto iter = list_store->get_iter(path);
    if (!iter) return;
    bool flag = false;
    iter->get_value(COL_FLAG, flag);
    iter->set_value(COL_FLAG, !flag);
}

// The index column, not the row's position, selects the object. Rows whose index is past the list
// are ignored.
void ObjectListController::on_list_store_row_changed(const Gtk::TreePath& path) {
    if (loading) return;
    auto iter = list_store->get_iter(path);
    if (!iter) return;
    const auto objects = lists.get_object_list();
    const auto index = static_cast<size_t>(int_at(iter, COL_INDEX));
    if (index >= objects->list.size()) return;
    auto& object = objects->list[index];
    Glib::ustring name;
    iter->get_value(COL_NAME, name);
    object.name = name.raw();
    object.unk1 = u16::plain(int_at(iter, COL_TYPE));
    // Recombines the bytes: low 2 and high 3 give 2 + 256 × 3 = 770.
    object.unk2 = u16::plain(int_at(iter, COL_LOW) + 256 * int_at(iter, COL_HIGH));
    bool flag = false;
    iter->get_value(COL_FLAG, flag);
    object.unk3 = flag ? 1 : 0;
    // The logger is looked up once, on the first change.
    static auto log = get_logger("lanternox.module.lists.object_list");
    log->debug("Object {}: {} type {} unk2 {} unk3 {}.", object.id, object.name, object.unk1, object.unk2, object.unk3);
    share_list();
    lists.mark_objects_as_modified();
}

}  // namespace lanternox::lists
