#pragma once

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/treestore.h>

#include <functional>
#include <vector>

#include "lanternox/core/modules/item_tree_entry_ref.h"

namespace lanternox::test {

// One tree entry of every kind of view: each top entry (a module's, the ROM's) and the first
// `per_branch` entries of every branch below it.
inline std::vector<ItemTreeEntryRef> entries_of_every_kind(const Glib::RefPtr<Gtk::TreeStore>& store,
                                                           size_t per_branch) {
    std::vector<ItemTreeEntryRef> entries;
    std::function<void(const ItemTreeEntryRef&, int)> collect = [&](const ItemTreeEntryRef& entry, int depth) {
        entries.push_back(entry);
        const auto children = entry.children();
        for (size_t i = 0; i < children.size() && (depth < 1 || i < per_branch); ++i) collect(children[i], depth + 1);
    };
    for (const auto& row : store->children()) collect(ItemTreeEntryRef(store, row), 0);
    return entries;
}

// Some pages tell the user something in a modal box as they open (a map background that got its
// own copy of a shared file): answers every such box with OK until the connection is dropped.
inline sigc::connection answer_modal_boxes() {
    return Glib::signal_timeout().connect(
        [] {
            GList* windows = gtk_window_list_toplevels();
            for (GList* w = windows; w; w = w->next) {
                GtkWidget* toplevel = GTK_WIDGET(w->data);
                if (GTK_IS_DIALOG(toplevel) && gtk_widget_get_visible(toplevel) &&
                    gtk_window_get_modal(GTK_WINDOW(toplevel))) {
                    gtk_dialog_response(GTK_DIALOG(toplevel), GTK_RESPONSE_OK);
                }
            }
            g_list_free(windows);
            return true;
        },
        20);
}

}  // namespace lanternox::test
