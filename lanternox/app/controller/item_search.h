#pragma once

#include <string>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>

namespace Gtk {
class TreeModel;
class TreeStore;
class TreeView;
}  // namespace Gtk

namespace lanternox {

// The search of the navigation tree, over the item store's visibility column.

// The search text as the tree compares it: surrounding white space removed.
Glib::ustring normalize_search_text(const Glib::ustring& text);

// Whether an entry name contains the search text, without regard to case.
bool search_matches(const Glib::ustring& name, const Glib::ustring& text);

// Sets the visibility of every row of the item store. With an empty text every row is visible.
// Otherwise a row is visible when its name matches, when one of its descendants matches, or when
// one of its ancestors matches (a match shows its whole subtree). Returns the number of matches.
int apply_search_filter(const Glib::RefPtr<Gtk::TreeStore>& store, const Glib::ustring& text);

// Expands `tree`, which shows `model` (the filtered view of the store), down to every matching row,
// the row itself included so its children show.
void expand_search_matches(Gtk::TreeView& tree, const Glib::RefPtr<Gtk::TreeModel>& model, const Glib::ustring& text);

}  // namespace lanternox
