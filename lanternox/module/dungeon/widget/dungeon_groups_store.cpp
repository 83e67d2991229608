/*
 * Keeps a two-level Gtk::TreeStore in step with a dungeon grouping: fill writes the rows from a
 * list of single ids and groups, drop moves one dungeon row in response to a drag, and collect
 * reads the rows back into a list. Each row stores whether it is a group, its id as text and a
 * label from the two callbacks, so every lookup parses the id column. drop keeps three rules after
 * every move: top-level rows stay in ascending id order, a group header carries its first member's
 * id, and a group left with fewer than two members is dissolved.
 */
#include "lanternox/module/dungeon/widget/dungeon_groups_store.h"

#include <gtk/gtk.h>
#include <gtkmm/treestore.h>

#include <optional>
#include <string>

#include "lanternox_files/core/errors.h"

namespace lanternox::dungeon {

namespace lf = lanternox_files;
using GroupsIter = Gtk::TreeModel::iterator;

DungeonGroupsStore::DungeonGroupsStore(Glib::RefPtr<Gtk::TreeStore> store_,
                                       std::function<std::string(int)> group_label_,
                                       std::function<std::string(int)> dungeon_name_)
    : store(std::move(store_)), group_label(std::move(group_label_)), dungeon_name(std::move(dungeon_name_)) {}

// std::stoi throws std::invalid_argument or std::out_of_range if the id column holds text that is
// not a number, including an unset cell.
int DungeonGroupsStore::id_of(const GroupsIter& row) const {
    Glib::ustring text;
    row->get_value(COL_ID, text);
    return std::stoi(text.raw());
}

bool DungeonGroupsStore::is_group(const GroupsIter& row) const {
    bool group = false;
    row->get_value(COL_IS_GROUP, group);
    return group;
}

void DungeonGroupsStore::set_dungeon_row(const GroupsIter& row, int dungeon_id) {
    row->set_value(COL_IS_GROUP, false);
    row->set_value(COL_ID, Glib::ustring(std::to_string(dungeon_id)));
    row->set_value(COL_NAME, Glib::ustring(dungeon_name(dungeon_id)));
}

void DungeonGroupsStore::set_group_row(const GroupsIter& row, int base_id) {
    row->set_value(COL_IS_GROUP, true);
    row->set_value(COL_ID, Glib::ustring(std::to_string(base_id)));
    row->set_value(COL_NAME, Glib::ustring(group_label(base_id)));
}

// Clears first, so calling it again replaces every row rather than adding to them. Rows are
// appended in the list's order; the order is not checked here.
void DungeonGroupsStore::fill(const std::vector<DungeonGroupOrId>& dungeons) {
    store->clear();
    for (const auto& element : dungeons) {
        if (const auto* group = std::get_if<DungeonGroup>(&element)) {
            const auto header = store->append();
            set_group_row(header, group->base_dungeon_id);
            for (int id : group->dungeon_ids) set_dungeon_row(store->append(header->children()), id);
        } else {
            set_dungeon_row(store->append(), std::get<int>(element));
        }
    }
}

std::optional<int> DungeonGroupsStore::drag_id(const GroupsIter& row) const {
    if (!row || is_group(row)) return std::nullopt;
    return id_of(row);
}

// A group's own row is never returned, because the is_group test rejects it. An empty iterator
// means the id is in no row.
GroupsIter DungeonGroupsStore::find_dungeon(int dungeon_id) const {
    // Two levels: a group's members are searched before the group's own row.
    for (auto row = store->children().begin(); row != store->children().end(); ++row) {
        for (auto member = row->children().begin(); member != row->children().end(); ++member) {
            if (!is_group(member) && id_of(member) == dungeon_id) return member;
        }
        if (!is_group(row) && id_of(row) == dungeon_id) return row;
    }
    return {};
}

// `skip` lets a caller leave out one top-level row from the comparison. Example: top-level ids 1,
// 4 and 7 with id 5 give a row inserted before 7; with id 9 the row is appended.
GroupsIter DungeonGroupsStore::insert_top_level_in_order(int id, const GroupsIter* skip) {
    for (auto row = store->children().begin(); row != store->children().end(); ++row) {
        if (skip && row == *skip) continue;
        if (id_of(row) > id) return store->insert(row);
    }
    return store->append();
}

// Called after members change. The header is moved only when its first member no longer matches
// its id, so the top level stays sorted by first member.
void DungeonGroupsStore::rewrite_header(const GroupsIter& group) {
    if (group->children().empty()) return;
    const int first = id_of(group->children().begin());
    if (id_of(group) == first) return;
    set_group_row(group, first);
    std::optional<GroupsIter> before;
    for (auto row = store->children().begin(); row != store->children().end(); ++row) {
        if (row != group && id_of(row) > first) {
            before = row;
            break;
        }
    }
    // The group itself is left out of the search, so it cannot be placed before itself. A null
    // position makes GTK move the row to the end of the top level.
    gtk_tree_store_move_before(store->gobj(), const_cast<GtkTreeIter*>(group.gobj()),
                               before ? before->gobj() : nullptr);
}

std::optional<Gtk::TreeModel::Path> DungeonGroupsStore::drop(int dragged_id, const Gtk::TreeModel::Path& target_path,
                                                             Gtk::TreeViewDropPosition position,
                                                             std::optional<Gtk::TreeModel::Path>* made_group) {
    const auto dragged = find_dungeon(dragged_id);
    if (!dragged || target_path.empty()) return std::nullopt;
    const auto target = store->get_iter(target_path);
    if (!target || target == dragged) return std::nullopt;
    const bool into = position == Gtk::TREE_VIEW_DROP_INTO_OR_BEFORE || position == Gtk::TREE_VIEW_DROP_INTO_OR_AFTER;
    const bool before = position == Gtk::TREE_VIEW_DROP_BEFORE || position == Gtk::TREE_VIEW_DROP_INTO_OR_BEFORE;
    GroupsIter target_group = target->parent();
    if (into && is_group(target)) target_group = target;
    GroupsIter old_group = dragged->parent();
    // Row references, unlike paths, follow their rows across the inserts and erases below, so the
    // old and target groups can still be found afterwards.
    const Gtk::TreeRowReference old_group_ref =
        old_group ? Gtk::TreeRowReference(store, store->get_path(old_group)) : Gtk::TreeRowReference();

    Gtk::TreeRowReference dragged_new;
    Gtk::TreeRowReference target_group_ref;
    if (!target_group) {
        // Dropping onto a top-level dungeon: a header with the target's id is inserted where the
        // target was, holding the target and then the dragged id. Example: dragging 5 onto 3 gives
        // group 3 holding 3 and 5.
        if (into) {
            // A group made of the target and the dragged dungeon, where the target was.
            const int target_id = id_of(target);
            const auto header = store->insert(target);
            set_group_row(header, target_id);
            set_dungeon_row(store->append(header->children()), target_id);
            const auto moved = store->append(header->children());
            set_dungeon_row(moved, dragged_id);
            dragged_new = Gtk::TreeRowReference(store, store->get_path(moved));
            target_group_ref = Gtk::TreeRowReference(store, store->get_path(header));
            store->erase(target);
        } else if (old_group) {
            const auto moved = insert_top_level_in_order(dragged_id);
            set_dungeon_row(moved, dragged_id);
            dragged_new = Gtk::TreeRowReference(store, store->get_path(moved));
        } else {
            return std::nullopt;  // the top level follows the ids
        }
    } else {
        GroupsIter moved;
        // Dropped into a group's header, the dungeon joins at the end; dropped beside a member, it
        // goes before or after that member.
        if (target == target_group) {
            moved = store->append(target_group->children());
        } else {
            moved = before ? store->insert(target) : store->insert_after(target);
        }
        set_dungeon_row(moved, dragged_id);
        dragged_new = Gtk::TreeRowReference(store, store->get_path(moved));
        target_group_ref = Gtk::TreeRowReference(store, store->get_path(target_group));
    }
    // The old row goes; then the headers follow their first members.
    store->erase(dragged);
    const bool same_group = old_group_ref && target_group_ref &&
                            old_group_ref.get_path() == target_group_ref.get_path();
    if (old_group_ref) rewrite_header(store->get_iter(old_group_ref.get_path()));
    if (target_group_ref && !same_group) rewrite_header(store->get_iter(target_group_ref.get_path()));
    if (old_group_ref && !same_group) {
        const auto group = store->get_iter(old_group_ref.get_path());
        // The group is dissolved when it keeps fewer than two members. Example: group 3 holding 3
        // and 5 loses 5, so 3 returns to the top level as a single dungeon in its id place.
        if (group->children().size() < 2) {
            std::optional<int> last;
            for (auto member = group->children().begin(); member != group->children().end(); ++member) {
                last = id_of(member);
            }
            store->erase(group);
            if (last) set_dungeon_row(insert_top_level_in_order(*last), *last);
        }
    }
    // Only a drop that created a new header reports it, so the view expands just that group.
    if (made_group && !target_group && into && target_group_ref) *made_group = target_group_ref.get_path();
    return dragged_new.get_path();
}

// Any top-level row with children must be a group whose members are all dungeons, and a group row
// without children is rejected. Each group's base id is its first member's id, and its start_ids
// are left empty.
std::vector<DungeonGroupOrId> DungeonGroupsStore::collect() const {
    std::vector<DungeonGroupOrId> result;
    for (auto row = store->children().begin(); row != store->children().end(); ++row) {
        if (!row->children().empty()) {
            if (!is_group(row)) throw lf::Error("Only groups may have children.");
            std::vector<int> members;
            for (auto member = row->children().begin(); member != row->children().end(); ++member) {
                if (is_group(member)) throw lf::Error("Group was not allowed on this level.");
                members.push_back(id_of(member));
            }
            result.emplace_back(DungeonGroup{.base_dungeon_id = members.front(), .dungeon_ids = members, .start_ids = {}});
        } else {
            if (is_group(row)) throw lf::Error("Empty groups are not allowed.");
            result.emplace_back(id_of(row));
        }
    }
    return result;
}

}  // namespace lanternox::dungeon
