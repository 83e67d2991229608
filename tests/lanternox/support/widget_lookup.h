#pragma once

#include <gtk/gtk.h>
#include <gtkmm/container.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include <string>

namespace lanternox::test {

// The widget with builder id `id` below `widget` (itself included), searching containers and the
// submenus of menu items; null when there is none or it is not a W.
template <typename W>
W* find_child(Gtk::Widget& widget, const std::string& id) {
    const char* name = gtk_buildable_get_name(GTK_BUILDABLE(widget.gobj()));
    if (name && id == name) return dynamic_cast<W*>(&widget);
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(&widget); item && item->get_submenu()) {
        if (auto* found = find_child<W>(*item->get_submenu(), id)) return found;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (auto* child : container->get_children()) {
            if (auto* found = find_child<W>(*child, id)) return found;
        }
    }
    return nullptr;
}

}  // namespace lanternox::test
