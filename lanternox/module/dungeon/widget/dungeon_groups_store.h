#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/treeiter.h>
#include <gtkmm/treepath.h>
#include <gtkmm/treeview.h>

#include "lanternox/module/dungeon/module.h"

namespace Gtk {
class TreeStore;
}

namespace lanternox::dungeon {

// The rows of the group editor: top-level rows are single dungeons and groups (kept in ascending
// id order, a group by its first member), members are dungeon rows under their group in floor
// order. Columns: 0 whether the row is a group, 1 the id (a group's: its first member's) as text,
// 2 the group label or the dungeon name.
class DungeonGroupsStore {
public:
    static constexpr int COL_IS_GROUP = 0;
    static constexpr int COL_ID = 1;
    static constexpr int COL_NAME = 2;

    DungeonGroupsStore(Glib::RefPtr<Gtk::TreeStore> store, std::function<std::string(int)> group_label,
                       std::function<std::string(int)> dungeon_name);

    void fill(const std::vector<DungeonGroupOrId>& dungeons);
    // The dungeon id a drag of `row` carries: none for a group row.
    std::optional<int> drag_id(const Gtk::TreeModel::iterator& row) const;
    // Drops dungeon `dragged_id` at `target` (a path of the store) with `position`. The path of
    // the dragged dungeon's row afterwards, or none when nothing changed. `made_group` is set to
    // the path of a group the drop made, for the view to expand.
    std::optional<Gtk::TreeModel::Path> drop(int dragged_id, const Gtk::TreeModel::Path& target,
                                             Gtk::TreeViewDropPosition position,
                                             std::optional<Gtk::TreeModel::Path>* made_group = nullptr);
    // The grouping the rows show, in row order; lanternox_files::Error for rows that break the
    // two-level form.
    std::vector<DungeonGroupOrId> collect() const;
    // Depth first, a row's children before the row.
    Gtk::TreeModel::iterator find_dungeon(int dungeon_id) const;

private:
    int id_of(const Gtk::TreeModel::iterator& row) const;
    bool is_group(const Gtk::TreeModel::iterator& row) const;
    void set_dungeon_row(const Gtk::TreeModel::iterator& row, int dungeon_id);
    void set_group_row(const Gtk::TreeModel::iterator& row, int base_id);
    // A new top-level row before the first top-level row whose id is greater (the end if none).
    Gtk::TreeModel::iterator insert_top_level_in_order(int id, const Gtk::TreeModel::iterator* skip = nullptr);
    void rewrite_header(const Gtk::TreeModel::iterator& group);

    Glib::RefPtr<Gtk::TreeStore> store;
    std::function<std::string(int)> group_label;
    std::function<std::string(int)> dungeon_name;
};

}  // namespace lanternox::dungeon
