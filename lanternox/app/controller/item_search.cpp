/*
 * Filters and expands the navigation tree by search text, working through the item store's visible
 * column, which a filter model reads. apply_search_filter first hides every row, then shows again
 * each match together with its whole subtree and all its ancestors. expand_search_matches then
 * walks the filtered model and opens the tree down to each match. Matching is a case-insensitive
 * substring test on the name column.
 */
#include "lanternox/app/controller/item_search.h"

#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "lanternox/core/modules/item_tree.h"

namespace lanternox {

namespace {

const auto& cols() {
    return ItemTree::columns();
}

void set_subtree_visible(const Gtk::TreeRow& row) {
    // Recursion marks the row and every descendant visible.
    row[cols().visible] = true;
    for (const auto& child : row.children()) set_subtree_visible(child);
}

int filter_rows(const Gtk::TreeNodeChildren& rows, const Glib::ustring& lowered) {
    int matches = 0;
    for (const auto& row : rows) {
        // The caller passes `lowered` already in lower case, so only the name is lowered for each
        // row.
        if (Glib::ustring(row[cols().name]).lowercase().find(lowered) != Glib::ustring::npos) {
            ++matches;
            set_subtree_visible(row);
            // Walking up to the root makes each ancestor visible, so the match can be reached in
            // the tree.
            for (auto parent = row.parent(); parent; parent = parent->parent()) (*parent)[cols().visible] = true;
            // Descendants are visible already; they may still hold matches of their own to count.
        }
        // Every row is descended into, matched or not, so matches at any depth are counted; a
        // matching parent with one matching child counts 2.
        matches += filter_rows(row.children(), lowered);
    }
    return matches;
}

void set_all_visible(const Gtk::TreeNodeChildren& rows) {
    for (const auto& row : rows) {
        row[cols().visible] = true;
        set_all_visible(row.children());
    }
}

void set_all_hidden(const Gtk::TreeNodeChildren& rows) {
    for (const auto& row : rows) {
        row[cols().visible] = false;
        set_all_hidden(row.children());
    }
}

}  // namespace

Glib::ustring normalize_search_text(const Glib::ustring& text) {
    const auto is_space = [](gunichar c) { return g_unichar_isspace(c); };
    auto begin = text.begin();
    auto end = text.end();
    while (begin != end && is_space(*begin)) ++begin;
    while (end != begin && is_space(*std::prev(end))) --end;
    // g_unichar_isspace works on Unicode white space, so non-ASCII spaces are trimmed too.
    return Glib::ustring(begin, end);
}

bool search_matches(const Glib::ustring& name, const Glib::ustring& text) {
    return name.lowercase().find(text.lowercase()) != Glib::ustring::npos;
}

int apply_search_filter(const Glib::RefPtr<Gtk::TreeStore>& store, const Glib::ustring& text) {
    // Empty text restores the whole tree and reports 0 matches.
    if (text.empty()) {
        set_all_visible(store->children());
        return 0;
    }
    // Because everything is hidden first, filter_rows only ever sets rows visible and never has to
    // hide one.
    set_all_hidden(store->children());
    return filter_rows(store->children(), text.lowercase());
}

void expand_search_matches(Gtk::TreeView& tree, const Glib::RefPtr<Gtk::TreeModel>& model, const Glib::ustring& text) {
    // Empty text expands nothing, so clearing the search leaves the tree's expansion as it is.
    if (text.empty()) return;
    const Glib::ustring lowered = text.lowercase();
    // Rows the filter hides are not visited. Returning false from the callback keeps foreach going
    // over every row.
    model->foreach_path([&](const Gtk::TreeModel::Path& path) {
        const Gtk::TreeRow row = *model->get_iter(path);
        if (Glib::ustring(row[cols().name]).lowercase().find(lowered) != Glib::ustring::npos) {
            // expand_to_path also opens the matched row itself, so its children show.
            tree.expand_to_path(path);
        }
        return false;
    });
}

}  // namespace lanternox
