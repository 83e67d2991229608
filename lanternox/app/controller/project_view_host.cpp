/*
 * Hosts the shown project's navigation tree and the editor stack beside it, and turns a tree
 * selection into a shown view. A double click, a keyboard activation or load_view_main_list all
 * end in load_view, which records the request (module, view class, item data), shows the loading
 * page and passes the request to start_view_load with this host as receiver. The result comes back
 * through on_view_loaded or on_view_loaded_error. A result that no longer matches the recorded
 * request is unloaded and dropped, so only the latest request reaches the screen.
 * discard_current_view removes the previous view before each new one is added, and again when the
 * project is replaced or the host is destroyed.
 */
#include "lanternox/app/controller/project_view_host.h"

#include <stdexcept>

#include <gtkmm/container.h>
#include <gtkmm/notebook.h>
#include <spdlog/spdlog.h>

#include "lanternox/app/controller/item_search.h"
#include "lanternox/app/controller/main_window_frame.h"
#include "lanternox/core/reports/capture_error.h"
#include "lanternox/core/reports/error_report.h"
#include "lanternox/core/events/event_manager.h"
#include "lanternox/core/events/event_names.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/logging/profiling.h"
#include "lanternox/core/modules/abstract_controller.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/item_tree_entry_ref.h"
#include "lanternox/core/ui/ui_utils.h"

namespace lanternox {

namespace {

std::shared_ptr<spdlog::logger> view_host_logger() {
    // The function-local static builds the logger on the first call and hands the same one to
    // every later call.
    static auto log = get_logger("lanternox.controller.main_controller");
    return log;
}

bool on_main_thread() {
    // True only on the thread that owns GLib's default main context, the one running the GTK loop;
    // the handlers below throw on any other thread.
    return g_main_context_is_owner(g_main_context_default());
}

// While a notebook's pages are removed (as a destroyed view's notebooks are), GTK's accessible of
// each page reports the page gone and, when an assistive tool listens, is asked for its tab label
// after the notebook let go of the page: a critical for every page. A notebook that shows no tabs
// is not asked, so the notebooks of a view about to be destroyed stop showing them first.
void hide_notebook_tabs(Gtk::Widget& widget) {
    if (auto* notebook = dynamic_cast<Gtk::Notebook*>(&widget)) notebook->set_show_tabs(false);
    // Recursing through containers reaches notebooks nested at any depth inside the view, not only
    // the top widget.
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) hide_notebook_tabs(*child);
    }
}

}  // namespace

ProjectViewHost::ProjectViewHost(const Glib::RefPtr<Gtk::Builder>& builder_, Gtk::ApplicationWindow& window_,
                                 MainWindowFrame& frame_)
    : builder(builder_), window(window_), frame(frame_) {
    // The item store's columns hold program types the builder file cannot name, so it is made here.
    item_store = ItemTree::create_store();
    // The ItemTree writes into this same store, so rows it adds appear in item_store and, after
    // init_main_item_list, in the filtered tree view.
    tree_repr = std::make_unique<ItemTree>(item_store);
    // Both widgets are looked up once here; later methods dereference editor_stack and
    // main_item_list without checking them again.
    editor_stack = &builder_require<Gtk::Stack>(builder, "editor_stack");
    main_item_list = &builder_require<Gtk::TreeView>(builder, "main_item_list");
}

ProjectViewHost::~ProjectViewHost() {
    // Handlers are cut before the view is torn down, so no signal raised during teardown calls
    // back into this host.
    disconnect();
    discard_current_view();
}

void ProjectViewHost::disconnect() {
    for (auto& connection : connections) connection.disconnect();
    // Clearing the list makes a second call, such as the destructor's after an explicit
    // disconnect, do nothing.
    connections.clear();
}

// --- Construction -------------------------------------------------------------------------------

void ProjectViewHost::connect_handlers() {
    // The final false connects before the default handler, so the press is seen before the tree
    // view handles it.
    connections.push_back(main_item_list->signal_button_press_event().connect(
        sigc::mem_fun(*this, &ProjectViewHost::on_main_item_list_button_press_event), false));
    connections.push_back(main_item_list->signal_row_activated().connect(
        sigc::mem_fun(*this, &ProjectViewHost::on_main_item_list_row_activated)));
    connections.push_back(
        item_store->signal_row_changed().connect(sigc::mem_fun(*this, &ProjectViewHost::on_item_store_row_changed)));
    // A null lookup skips that connection; the other handlers are still connected.
    if (auto* search = builder_get_assert<Gtk::SearchEntry>(builder, "main_item_list_search")) {
        connections.push_back(search->signal_search_changed().connect(
            sigc::mem_fun(*this, &ProjectViewHost::on_main_item_list_search_search_changed)));
    }
    if (auto* report = builder_get_assert<Gtk::Button>(builder, "button_report")) {
        connections.push_back(
            report->signal_clicked().connect(sigc::mem_fun(*this, &ProjectViewHost::on_button_report_clicked)));
    }
}

void ProjectViewHost::init_main_item_list() {
    // The filter hides each row whose visible column is false, which the search writes. The tree
    // view shows the filter, so its iterators must be converted before use on item_store.
    main_item_filter = Gtk::TreeModelFilter::create(item_store);
    main_item_filter->set_visible_column(ItemTree::columns().visible);
    main_item_list->set_model(main_item_filter);
    // Gtk::manage hands the column and renderers to the tree view; the icon keeps its width and
    // the text takes the remaining space.
    auto* column = Gtk::manage(new Gtk::TreeViewColumn("Title"));
    auto* icon = Gtk::manage(new Gtk::CellRendererPixbuf());
    auto* text = Gtk::manage(new Gtk::CellRendererText());
    column->pack_start(*icon, false);
    column->pack_start(*text, true);
    column->add_attribute(icon->property_icon_name(), ItemTree::columns().icon_name);
    column->add_attribute(text->property_text(), ItemTree::columns().final_label);
    main_item_list->append_column(*column);
}

void ProjectViewHost::init_error_page() {
    if (auto* sw = builder_get_assert<Gtk::ScrolledWindow>(builder, "es_error_text_sw")) {
        sw->set_min_content_width(200);
        sw->set_min_content_height(300);
    }
}

void ProjectViewHost::show_start_page() {
    // With no project shown, the tree box is hidden along with showing the start page.
    editor_stack->set_visible_child("es_start");
    if (auto* tree_box = builder_get_assert<Gtk::Widget>(builder, "main_tree_box")) tree_box->hide();
}

// --- The shown project --------------------------------------------------------------------------

void ProjectViewHost::replace_project(std::shared_ptr<RomProject> shown) {
    // The old view and tree belong to the previous project; neither may outlive it.
    discard_current_view();
    // Clearing the request makes a late result for the old project fail the match in
    // on_view_loaded and be dropped; reload_view then does nothing until a new request.
    request_module = nullptr;
    request_view_class = nullptr;
    request_item_data.reset();
    loaded_map_bg_module = nullptr;
    // Rows refer to the old project's modules, so they are cleared before the move below can
    // release that project.
    item_store->clear();
    project = std::move(shown);
}

void ProjectViewHost::select_entry(const ItemTreeEntryRef& entry) {
    // The conversion yields an invalid iterator when the search hides the row; nothing is selected
    // then.
    if (auto row = store_iter_to_filter(entry.iter())) main_item_list->get_selection()->select(row);
}

// --- Tree ---------------------------------------------------------------------------------------

Gtk::TreeModel::iterator ProjectViewHost::filter_iter_to_store(const Gtk::TreeModel::iterator& row) const {
    return main_item_filter->convert_iter_to_child_iter(row);
}

Gtk::TreeModel::iterator ProjectViewHost::store_iter_to_filter(const Gtk::TreeModel::iterator& row) const {
    return main_item_filter->convert_child_iter_to_iter(row);
}

void ProjectViewHost::init_window_before_view_load(const Gtk::TreeModel::iterator& row) {
    try {
        std::vector<std::string> labels;
        // Walks from the row up to its top-level ancestor, so the labels run innermost first, e.g.
        // a row "Map 3" under "Maps" gives ["Map 3", "Maps"].
        for (auto it = row; it; it = it->parent())
            labels.push_back(Glib::ustring((*it)[ItemTree::columns().final_label]));
        breadcrumbs = labels;
        frame.set_breadcrumbs(labels);
        if (auto current = RomProject::get_current(); current && current->has_modifications()) {
            frame.set_title(current->filename().filename().string(), true);
        }
    } catch (const std::exception& error) {
        // A failure here is only logged; the view load that called this continues.
        view_host_logger()->warn("Failed updating window titles. {}", error.what());
    }
}

bool ProjectViewHost::on_main_item_list_button_press_event(GdkEventButton* event) {
    if (!on_main_thread()) throw std::logic_error("The tree's double click came off the main thread.");
    // Only a double click with a project open loads a view. Returning false in every case lets the
    // tree view still handle the press, selection included.
    if (event->type != GDK_2BUTTON_PRESS || !RomProject::get_current()) return false;
    if (auto row = main_item_list->get_selection()->get_selected()) {
        load_view(main_item_filter, row, *main_item_list, false);
    }
    return false;
}

void ProjectViewHost::on_main_item_list_row_activated(const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
    // A double click activates the row too; the handler above loads its view already.
    GdkEvent* event = gtk_get_current_event();
    // A double click also activates the row; skipping pointer events keeps it from loading twice.
    // Enter or an assistive activation has no pointer event and loads here.
    const bool pointer = event != nullptr && (event->type == GDK_BUTTON_PRESS || event->type == GDK_2BUTTON_PRESS ||
                                              event->type == GDK_BUTTON_RELEASE);
    // gtk_get_current_event returns a copy that the caller must free, or null when no event is
    // being handled.
    if (event != nullptr) gdk_event_free(event);
    if (pointer || !RomProject::get_current()) return;
    if (auto row = main_item_filter->get_iter(path)) load_view(main_item_filter, row, *main_item_list, false);
}

void ProjectViewHost::on_item_store_row_changed(const Gtk::TreeModel::Path& path, const Gtk::TreeModel::iterator& row) {
    // Store changes can arrive before init_main_item_list has created the filter.
    if (!main_item_filter) return;
    auto selected = main_item_list->get_selection()->get_selected();
    if (!selected) return;
    // The selection holds a filter iterator, so it is converted to the store before its path is
    // compared with the store path given here.
    if (item_store->get_path(filter_iter_to_store(selected)) == path) init_window_before_view_load(row);
}

void ProjectViewHost::on_main_item_list_search_search_changed() {
    auto* search = builder_get_assert<Gtk::SearchEntry>(builder, "main_item_list_search");
    if (!search) return;
    const Glib::ustring text = normalize_search_text(search->get_text());
    search_text = text;
    // Collapsing first lets expand_search_matches open only the branches that hold matches.
    if (!text.empty()) main_item_list->collapse_all();
    apply_search_filter(item_store, text);
    expand_search_matches(*main_item_list, main_item_filter, text);
}

// --- Views --------------------------------------------------------------------------------------

void ProjectViewHost::load_view_main_list(const ItemTreeEntryRef& entry) {
    if (!entry.valid()) return;
    auto row = store_iter_to_filter(entry.iter());
    if (!row) {
        // The search hides the entry: show the whole tree again, so the entry can be selected.
        if (auto* search = builder_get_assert<Gtk::SearchEntry>(builder, "main_item_list_search")) search->set_text("");
        search_text = Glib::ustring();
        apply_search_filter(item_store, "");
        // Retried after the search is cleared; if the row is still not found, nothing is loaded.
        row = store_iter_to_filter(entry.iter());
    }
    if (row) load_view(main_item_filter, row, *main_item_list, true);
}

void ProjectViewHost::load_view(const Glib::RefPtr<Gtk::TreeModel>& model, const Gtk::TreeModel::iterator& row,
                                Gtk::TreeView& tree, bool scroll_into_view) {
    if (!row) return;
    view_host_logger()->debug("View selected. Locking and showing Loader.");
    // The tree stays locked until on_view_loaded or on_view_loaded_error unlocks it.
    main_item_list->set_sensitive(false);
    init_window_before_view_load(row);
    editor_stack->set_visible_child("es_loading");
    const auto& cols = ItemTree::columns();
    const Gtk::TreeRow tree_row = *row;
    // These three values are the request that on_view_loaded compares each result against.
    request_module = tree_row[cols.module];
    request_view_class = tree_row[cols.view_class];
    request_item_data = ItemData(tree_row[cols.item_data]);
    if (request_module) {
        start_view_load(*request_module, request_view_class, *request_item_data, *this);
    } else {
        // An entry without a module goes straight to the error page, which also unlocks the tree.
        on_view_loaded_error(std::make_exception_ptr(std::logic_error("The entry has no module.")));
    }
    // The path is taken from `model`, so `row` must belong to that model.
    const auto path = model->get_path(row);
    tree.expand_to_path(path);
    tree.get_selection()->select(path);
    // An alignment of 0.5 centres the row vertically.
    if (scroll_into_view) tree.scroll_to_row(path, 0.5);
}

void ProjectViewHost::on_view_loaded(AbstractModule& module, LoadedView view, const ItemData& item_data) {
    if (!on_main_thread()) throw std::logic_error("A loaded view arrived off the main thread.");
    auto span = record_span("ui", "on-view-loaded");
    view_host_logger()->debug("View loaded.");
    // A result that an newer request overtook is dropped unseen, also when it could not give its
    // widget: the loading page stays for the newer request.
    if (&module != request_module || view.view_class != request_view_class || !request_item_data ||
        !(item_data == *request_item_data)) {
        view_host_logger()->warn("Loaded view not matching selection.");
        // The overtaken result's controller is unloaded before the result is dropped.
        if (view.controller) view.controller->unload();
        return;
    }
    Gtk::Widget* widget = nullptr;
    std::exception_ptr failure;
    try {
        // A plain widget is used first; otherwise the controller is asked for its view, and
        // anything thrown there is caught below.
        widget = view.widget ? view.widget.get() : (view.controller ? view.controller->get_view() : nullptr);
        if (!widget) throw std::logic_error("Invalid view object.");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        on_view_loaded_error(failure);
        // The previous view is discarded as well, so the error page is not left backed by an older
        // view.
        discard_current_view();
        if (view.controller) view.controller->unload();
        return;
    }
    // The old view leaves the stack before the new widget is added under the same child name.
    discard_current_view();
    shown_view = std::move(view);
    // The new view has not been unloaded yet, so discard_current_view will unload its controller
    // once.
    shown_view_unloaded = false;
    editor_stack->add(*widget, "es__loaded_view");
    widget->show_all();
    editor_stack->set_visible_child(*widget);
    main_item_list->set_sensitive(true);

    EventArgs args{.module = &module, .breadcrumbs = breadcrumbs};
    // Listeners get the controller when there is one, otherwise the widget.
    if (shown_view.controller) {
        args.view = shown_view.controller.get();
    } else {
        args.view = shown_view.widget.get();
    }
    EventManager::instance().trigger(EVT_VIEW_SWITCH, args);
}

void ProjectViewHost::on_view_loaded_error(std::exception_ptr error) {
    if (!on_main_thread()) throw std::logic_error("A view load failure arrived off the main thread.");
    view_host_logger()->debug("View load error. Unlocking.");
    if (auto buffer = builder_get_assert<Gtk::TextBuffer>(builder, "es_error_text_buffer")) {
        buffer->set_text(format_traceback(error));
    }
    // Reset first, so an earlier failure's id never stays behind the report button.
    view_load_event_id.reset();
    if (should_be_reported(error)) {
        const std::string controller = request_view_class ? request_view_class->name() : "<<unknown>>";
        view_load_event_id =
            capture_error(error, {{"event", std::string("View load error.")}, {"controller", controller}});
    }
    editor_stack->set_visible_child("es_error");
    if (auto* report = builder_get_assert<Gtk::Widget>(builder, "button_report")) {
        // The report button is shown only when the error was captured and has an id to report.
        report->set_visible(view_load_event_id.has_value());
    }
    main_item_list->set_sensitive(true);
}

void ProjectViewHost::on_button_report_clicked() {
    if (view_load_event_id) ask_user_report(*view_load_event_id);
}

void ProjectViewHost::reload_view() {
    // Nothing has been requested yet, or replace_project cleared the request.
    if (request_module == nullptr || !request_item_data) return;
    view_host_logger()->debug("Reloading view.");
    main_item_list->set_sensitive(false);
    editor_stack->set_visible_child("es_loading");
    // The load uses the class of the view on screen, which is null before any view was shown.
    start_view_load(*request_module, shown_view.view_class, *request_item_data, *this);
}

ViewInfo ProjectViewHost::view_info() const {
    // Module and item data come from the last request; the class comes from the view on screen.
    return {.module = request_module, .view_class = shown_view.view_class, .item_data = request_item_data};
}

void ProjectViewHost::discard_current_view() {
    if (editor_stack) {
        if (auto* child = editor_stack->get_child_by_name("es__loaded_view")) {
            hide_notebook_tabs(*child);
            editor_stack->remove(*child);
        }
    }
    // shown_view_unloaded keeps a controller from being unloaded twice.
    if (shown_view.controller && !shown_view_unloaded) shown_view.controller->unload();
    shown_view.controller.reset();
    shown_view.widget.reset();
    shown_view.view_class = nullptr;
    shown_view_unloaded = false;
}

}  // namespace lanternox
