#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gdk/gdk.h>
#include <glibmm/refptr.h>
#include <gtkmm/treemodel.h>
#include <sigc++/connection.h>

#include "lanternox/core/modules/view_loader.h"
#include "lanternox/core/types/item_data.h"

namespace Gtk {
class ApplicationWindow;
class Builder;
class Stack;
class TreeModelFilter;
class TreeStore;
class TreeView;
class TreeViewColumn;
}  // namespace Gtk

namespace lanternox {

class AbstractModule;
class ItemTree;
class ItemTreeEntryRef;
class MainWindowFrame;
class RomProject;
class ViewClass;

// What view_info() reports: the module and item data of the entry whose view was requested last,
// and the class of the view shown (null before any view was shown).
struct ViewInfo {
    AbstractModule* module = nullptr;
    const ViewClass* view_class = nullptr;
    std::optional<ItemData> item_data{};
};

// The main area of the window: the navigation tree of the shown project with its search, and the
// stack beside it with the start page, the loading page, the error page of a failed view load and
// the view of the selected entry. Loads a view per request and drops the results of requests that
// a newer one overtook.
//
// Main thread only.
class ProjectViewHost : public ViewLoaderHost {
public:
    // `builder` is the main builder and `window` its main_window; both and `frame` must outlive the
    // host.
    ProjectViewHost(const Glib::RefPtr<Gtk::Builder>& builder, Gtk::ApplicationWindow& window, MainWindowFrame& frame);
    ~ProjectViewHost() override;
    ProjectViewHost(const ProjectViewHost&) = delete;
    ProjectViewHost& operator=(const ProjectViewHost&) = delete;

    // Construction steps, in the order the main window runs them.
    void connect_handlers();
    void init_main_item_list();
    void init_error_page();
    // Shows the start page of the stack (no project shown).
    void show_start_page();
    void disconnect();

    // --- The shown project --------------------------------------------------------------------
    // Drops the tree and view of the project shown so far and keeps `project` alive for the new
    // ones; null shows no project.
    void replace_project(std::shared_ptr<RomProject> project);
    const std::shared_ptr<RomProject>& shown_project() const { return project; }
    ItemTree& item_tree() { return *tree_repr; }
    // Selects the entry's row in the tree (no view is loaded).
    void select_entry(const ItemTreeEntryRef& entry);
    // The map background module of the shown project, once the tree saw it; null otherwise.
    AbstractModule* map_bg_module() const { return loaded_map_bg_module; }
    void set_map_bg_module(AbstractModule* module) { loaded_map_bg_module = module; }

    // --- Views --------------------------------------------------------------------------------
    // Loads the view of a tree entry, showing the whole tree again when the search hides it.
    void load_view_main_list(const ItemTreeEntryRef& entry);
    void load_view(const Glib::RefPtr<Gtk::TreeModel>& model, const Gtk::TreeModel::iterator& row, Gtk::TreeView& tree,
                   bool scroll_into_view = true);
    // Builds the view requested last again.
    void reload_view();
    ViewInfo view_info() const;
    // What was requested last: the entry's module and view class (null before any request).
    AbstractModule* requested_module() const { return request_module; }
    const ViewClass* requested_view_class() const { return request_view_class; }
    // The view on screen: its widget or older controller, and its class.
    const LoadedView& current_view() const { return shown_view; }
    // Removes the shown view from the stack and destroys it (unloading an older controller once).
    void discard_current_view();

    void on_view_loaded(AbstractModule& module, LoadedView view, const ItemData& item_data) override;
    void on_view_loaded_error(std::exception_ptr error) override;

    // --- Handlers (connected in code) ---------------------------------------------------------
    bool on_main_item_list_button_press_event(GdkEventButton* event);
    // Enter on a row (or an assistive tool's activation) opens its view as a double click does.
    void on_main_item_list_row_activated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn* column);
    void on_item_store_row_changed(const Gtk::TreeModel::Path& path, const Gtk::TreeModel::iterator& row);
    void on_main_item_list_search_search_changed();
    void on_button_report_clicked();

private:
    void init_window_before_view_load(const Gtk::TreeModel::iterator& row);
    // The row of `item_store` behind a row of the filtered tree view, and back.
    Gtk::TreeModel::iterator filter_iter_to_store(const Gtk::TreeModel::iterator& row) const;
    Gtk::TreeModel::iterator store_iter_to_filter(const Gtk::TreeModel::iterator& row) const;

    Glib::RefPtr<Gtk::Builder> builder;
    Gtk::ApplicationWindow& window;
    MainWindowFrame& frame;
    Glib::RefPtr<Gtk::TreeStore> item_store;
    std::unique_ptr<ItemTree> tree_repr;
    Gtk::TreeView* main_item_list = nullptr;
    Glib::RefPtr<Gtk::TreeModelFilter> main_item_filter;
    Gtk::Stack* editor_stack = nullptr;
    std::optional<std::string> search_text;
    // The current request.
    AbstractModule* request_module = nullptr;
    const ViewClass* request_view_class = nullptr;
    std::optional<ItemData> request_item_data;
    // The view shown last: its widget, or its older controller (which owns its widget).
    LoadedView shown_view;
    bool shown_view_unloaded = false;
    std::vector<std::string> breadcrumbs;
    AbstractModule* loaded_map_bg_module = nullptr;
    std::optional<std::string> view_load_event_id;
    // The project whose tree and view are on screen. Tree rows and views refer to its modules, so it
    // lives until they are gone, also when a later open replaced or dropped the current project.
    std::shared_ptr<RomProject> project;
    std::vector<sigc::connection> connections;
};

}  // namespace lanternox
