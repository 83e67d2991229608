#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glibmm/ustring.h>

#include "lanternox/module/lists/controller/list_base_controller.h"

namespace Gtk {
class TreePath;
}

namespace lanternox::lists {

// "Name (0042)": the location (dungeon) names the recruitment and special episode pages show and
// complete, for every location id 0 to 255.
std::map<int, std::string> location_display_names(ListsModule& module);

// The "Recruitment List" page: per entry of overlay 11's recruitment list a species, a level and
// the dungeon where it is recruited. The page shows as many entries as the shortest of the three
// lists; a changed row writes all three lists.
class RecruitmentListController : public ListBaseController {
public:
    static const char* class_name() { return "RecruitmentListController"; }
    enum Column { COL_INDEX, COL_LEVEL, COL_LOCATION, COL_ICON, COL_MONSTER, COL_LOCATION_LABEL, COL_MONSTER_LABEL };

    RecruitmentListController(ListsModule& module, const ItemData& item_data);

    Gtk::Widget* get_view() override;
    void refresh_list() override;
    int store_icon_column() const override { return COL_ICON; }

    void on_cr_level_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_entity_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_location_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_list_store_row_changed(const Gtk::TreePath& path);

protected:
    HandlerTable handlers() override;

private:
    std::vector<uint16_t> species;
    std::vector<uint16_t> levels;
    std::vector<uint8_t> locations;
    std::map<int, std::string> location_names;
};

}  // namespace lanternox::lists
