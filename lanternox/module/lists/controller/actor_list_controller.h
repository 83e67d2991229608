#pragma once

#include <glibmm/ustring.h>

#include "lanternox/module/lists/controller/list_base_controller.h"

namespace Gtk {
class TreePath;
}

namespace lanternox::lists {

// The "Actors" page: the script actors of BALANCE/actor_list.bin. Actors without a monster are
// placeholders, drawn striped with the substitute monster of the project's stand-in table, which
// the monster cell of such a row edits. Actors are added, never removed.
class ActorListController : public ListBaseController {
public:
    static const char* class_name() { return "ActorListController"; }
    // Store columns.
    enum Column { COL_INDEX, COL_NAME, COL_TYPE, COL_ICON, COL_MONSTER, COL_UNK3, COL_UNK4, COL_LABEL, COL_COLOR };

    ActorListController(ListsModule& module, const ItemData& item_data);

    Gtk::Widget* get_view() override;
    void refresh_list() override;
    bool can_be_placeholder() const override { return true; }

    void on_btn_add_clicked();
    void on_btn_remove_clicked();
    void on_cr_name_edited(const Glib::ustring& path, const Glib::ustring& text);
    // Type, unk3 and unk4: a whole number that fits 16 bits, written as text into `column`.
    void on_number_edited(int column, const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_entity_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_list_store_row_changed(const Gtk::TreePath& path);

protected:
    HandlerTable handlers() override;

private:
    // Hands the file's list to the static script data, where the scene editor looks actors up.
    void share_list();
};

}  // namespace lanternox::lists
