#pragma once

#include <map>
#include <string>
#include <vector>

#include <glibmm/ustring.h>

#include "lanternox/module/lists/controller/list_base_controller.h"
#include "lanternox_files/hardcoded/hardcoded_starters.h"

namespace Gtk {
class TreePath;
}

namespace lanternox::lists {

// The "Special Episode PCs" page: the player characters of the special episodes in ARM9, each
// with its species, the dungeon where it joins, four moves, level, IQ, fixed HP and whether its
// moveset may be changed. A changed row writes the whole list.
class SpecialPcsController : public ListBaseController {
public:
    static const char* class_name() { return "SpecialPcsController"; }
    enum Column {
        COL_INDEX,
        COL_LEVEL,
        COL_LOCATION,
        COL_ICON,
        COL_MONSTER,
        COL_LOCATION_LABEL,
        COL_MONSTER_LABEL,
        COL_MOVE1,
        COL_MOVE2,
        COL_MOVE3,
        COL_MOVE4,
        COL_DO_NOT_FIX_MOVESET,
        COL_IQ,
        COL_FIXED_HP
    };

    SpecialPcsController(ListsModule& module, const ItemData& item_data);

    Gtk::Widget* get_view() override;
    void refresh_list() override;
    int store_icon_column() const override { return COL_ICON; }

    // "Name (007)": the name a move cell shows and the completion offers.
    std::string move_display_name(size_t move) const;

    void on_cr_number_edited(int column, const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_entity_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_location_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_move_edited(int column, const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_do_not_fix_entire_moveset_toggled(const Glib::ustring& path);
    void on_list_store_row_changed(const Gtk::TreePath& path);

protected:
    HandlerTable handlers() override;

private:
    std::vector<lanternox_files::SpecialEpisodePc> pcs;
    std::map<int, std::string> location_names;
    std::vector<std::string> move_names;
    size_t move_count = 0;
};

}  // namespace lanternox::lists
