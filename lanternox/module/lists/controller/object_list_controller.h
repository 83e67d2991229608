#pragma once

#include <optional>
#include <string>

#include <glibmm/ustring.h>

#include "lanternox/module/lists/controller/list_base_controller.h"

namespace Gtk {
class TreePath;
}

namespace lanternox::lists {

// The "Objects" page: the script objects of BALANCE/objects.bin. Objects are added, never removed;
// every row change is written and marks the file.
class ObjectListController : public ListBaseController {
public:
    static const char* class_name() { return "ObjectListController"; }
    enum Column { COL_INDEX, COL_NAME, COL_TYPE, COL_LOW, COL_HIGH, COL_FLAG };

    ObjectListController(ListsModule& module, const ItemData& item_data);

    Gtk::Widget* get_view() override;
    void refresh_list() override;
    bool can_be_placeholder() const override { return true; }

    // Why a name cannot be an object's name; nothing when it can.
    static std::optional<std::string> name_problem(const Glib::ustring& name);

    void on_btn_add_clicked();
    void on_btn_remove_clicked();
    void on_cr_name_edited(const Glib::ustring& path, const Glib::ustring& text);
    // Type (16 bits) and the two bytes of unk2 (8 bits each), as numbers into `column`.
    void on_number_edited(int column, const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_flag_toggled(const Glib::ustring& path);
    void on_list_store_row_changed(const Gtk::TreePath& path);

protected:
    HandlerTable handlers() override;

private:
    void share_list();
};

}  // namespace lanternox::lists
