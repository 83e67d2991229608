// The navigation tree and view side of the main window. A minimal first version: the tree shows
// the item store, a double click loads the row's view, and a loaded view replaces the shown one.
#include "lanternox/controller/main_controller.h"

#include "lanternox/controller/settings_controller.h"
#include "lanternox/controller/tessellar_controller.h"
#include "lanternox/core/abstract_controller.h"
#include "lanternox/core/item_tree.h"
#include "lanternox/core/item_tree_entry_ref.h"
#include "lanternox/core/rom_project.h"
#include "lanternox/core/ssb_debugger/debugger_manager.h"
#include "lanternox/core/ui_utils.h"
#include "lanternox/core/view_class.h"

namespace lanternox {

// The button-press handler is connected with after = false, so it runs before the tree view's own
// handling. Each button is wired only when the builder has it.
void MainController::_connect_view_handlers() {
    _main_item_list->signal_button_press_event().connect(
        sigc::mem_fun(*this, &MainController::on_main_item_list_button_press_event), false);
    if (auto* button = builder_get_assert<Gtk::Button>(builder, "debugger_button")) {
        button->signal_clicked().connect(sigc::mem_fun(*this, &MainController::on_debugger_button_clicked));
    }
    if (auto* button = builder_get_assert<Gtk::Button>(builder, "settings_tessellar")) {
        button->signal_clicked().connect(sigc::mem_fun(*this, &MainController::on_settings_tessellar_clicked));
    }
    if (auto* button = builder_get_assert<Gtk::Button>(builder, "settings_open_settings")) {
        button->signal_clicked().connect(sigc::mem_fun(*this, &MainController::on_settings_open_settings_clicked));
    }
}

// The tree shows a filter over the item store that hides rows whose visible column is false.
// Iterators taken from the tree belong to the filter and must be converted before they are used on
// the store.
void MainController::_init_main_item_list() {
    _main_item_list = builder_get_assert<Gtk::TreeView>(builder, "main_item_list");
    _main_item_filter = Gtk::TreeModelFilter::create(_item_store);
    _main_item_filter->set_visible_column(ItemTree::columns().visible);
    _main_item_list->set_model(_main_item_filter);
    // Gtk::manage hands the column and its renderers to the tree view, which frees them.
    auto* column = Gtk::manage(new Gtk::TreeViewColumn("Title"));
    auto* icon = Gtk::manage(new Gtk::CellRendererPixbuf());
    auto* text = Gtk::manage(new Gtk::CellRendererText());
    column->pack_start(*icon, true);
    column->pack_start(*text, true);
    column->add_attribute(icon->property_icon_name(), ItemTree::columns().icon_name);
    column->add_attribute(text->property_text(), ItemTree::columns().final_label);
    _main_item_list->append_column(*column);
}

void MainController::_init_error_page() {
    if (auto* sw = builder_get_assert<Gtk::ScrolledWindow>(builder, "es_error_text_sw")) {
        sw->set_min_content_width(200);
        sw->set_min_content_height(300);
    }
}

void MainController::_check_for_updates() {
    if (auto* info = builder_get_assert<Gtk::Widget>(builder, "update_info")) info->hide();
}

void MainController::_check_for_banner() {
    if (auto* banner = builder_get_assert<Gtk::Widget>(builder, "banner_info")) banner->hide();
}

void MainController::_check_for_native() {}

void MainController::_ask_for_sentry() {}

void MainController::_show_intro_dialog() {}

Gtk::TreeModel::iterator MainController::_filter_iter_to_store(const Gtk::TreeModel::iterator& row) const {
    return _main_item_filter->convert_iter_to_child_iter(row);
}

Gtk::TreeModel::iterator MainController::_store_iter_to_filter(const Gtk::TreeModel::iterator& row) const {
    return _main_item_filter->convert_child_iter_to_iter(row);
}

void MainController::_init_window_before_view_load(const Gtk::TreeModel::iterator&) {}

// The entry points into the store while the tree shows the filter, so the iterator is converted
// first.
void MainController::load_view_main_list(const ItemTreeEntryRef& entry) {
    if (!entry.valid()) return;
    load_view(_main_item_filter, _store_iter_to_filter(entry.iter()), *_main_item_list, true);
}

void MainController::load_view(const Glib::RefPtr<Gtk::TreeModel>&, const Gtk::TreeModel::iterator& row,
                               Gtk::TreeView& tree, bool) {
    // A row with no module has nothing to load. Otherwise the list is locked and the loading page
    // shown until on_view_loaded or on_view_loaded_error answers. The module, view class and item
    // are remembered so that an answer for another request can be told apart.
    if (!row) return;
    const auto& cols = ItemTree::columns();
    Gtk::TreeModel::Row r = *row;
    AbstractModule* module = r[cols.module];
    if (module == nullptr) return;
    _main_item_list->set_sensitive(false);
    _editor_stack->set_visible_child("es_loading");
    _current_view_module = module;
    _current_view_controller_class = r[cols.view_class];
    _current_view_item_id = ItemData(r[cols.item_data]);
    // Expanding to the row and selecting it also marks where a load started from code, not from a
    // click, came from.
    tree.expand_to_path(tree.get_model()->get_path(row));
    tree.get_selection()->select(row);
    start_view_load(*module, _current_view_controller_class, *_current_view_item_id, *this);
}

void MainController::on_view_loaded(AbstractModule& module, LoadedView view, const ItemData& item_data) {
    // Only an answer that matches the last requested module, view class and item is taken. An
    // answer for an overtaken request is dropped and leaves the list locked until the current
    // answer arrives.
    if (&module != _current_view_module || view.view_class != _current_view_controller_class ||
        !_current_view_item_id || !(item_data == *_current_view_item_id)) {
        return;
    }
    // A loaded view brings either its own widget or a controller that provides one.
    Gtk::Widget* widget = view.widget ? view.widget.get() : view.controller->get_view();
    // The old view is discarded before the new one is stored, so only the newest loaded view is
    // added to the stack.
    _discard_current_view();
    _current_view = std::move(view);
    _current_view_unloaded = false;
    if (widget != nullptr) {
        _editor_stack->add(*widget, "es__loaded_view");
        widget->show_all();
        _editor_stack->set_visible_child(*widget);
    }
    _main_item_list->set_sensitive(true);
}

void MainController::on_view_loaded_error(std::exception_ptr) {
    // Any failure shows the error page and unlocks the list; the remembered module and item stay,
    // so reload_view() loads that item again.
    _editor_stack->set_visible_child("es_error");
    _main_item_list->set_sensitive(true);
}

bool MainController::on_main_item_list_button_press_event(GdkEventButton* event) {
    // The handler runs on every press, but only a double click with a project open loads anything.
    // The row comes from the selection that the first click of the pair already set. Returning
    // false lets the tree handle the press as usual.
    if (event->type != GDK_2BUTTON_PRESS || !RomProject::get_current()) return false;
    auto row = _main_item_list->get_selection()->get_selected();
    if (row) load_view(_main_item_filter, row, *_main_item_list, false);
    return false;
}

void MainController::on_item_store_row_changed(const Gtk::TreeModel::Path&, const Gtk::TreeModel::iterator&) {}
void MainController::on_main_item_list_search_search_changed() {}
void MainController::on_button_report_clicked() {}
void MainController::on_help_button_clicked() {}
void MainController::on_settings_help_button_clicked() {}
void MainController::on_debugger_button_clicked() {
    // The debugger opens over the main window only when a debugger manager exists.
    if (_debugger_manager) _debugger_manager->open(*_window);
}
void MainController::on_settings_show_assistant_clicked() {}
void MainController::on_settings_open_settings_clicked() {
    if (settings_controller) settings_controller->run();
}
void MainController::on_settings_dir_clicked() {}
void MainController::on_settings_tessellar_clicked() { show_tessellar_dialog(14, 16); }
void MainController::on_settings_spritecollab_clicked() { show_spritecollab_browser(); }
void MainController::on_settings_about_clicked() {}
void MainController::on_update_button_clicked() {}
void MainController::on_intro_dialog_close() {}
void MainController::on_intro_dialog_created_with_clicked() {}
bool MainController::on_intro_dialog_label_first_activate_link(const Glib::ustring&) { return true; }
bool MainController::on_label_privacy_activate_link(const Glib::ustring&) { return true; }

void MainController::reload_view() {
    // This is static and works on the live instance. It does nothing when there is no instance or
    // no item has been requested. The view class comes from the loaded view, not from the last
    // request.
    auto* self = _instance;
    if (self == nullptr || self->_current_view_module == nullptr || !self->_current_view_item_id) return;
    self->_main_item_list->set_sensitive(false);
    self->_editor_stack->set_visible_child("es_loading");
    start_view_load(*self->_current_view_module, self->_current_view.view_class, *self->_current_view_item_id,
                    *self);
}

ViewInfo MainController::view_info() {
    // With no instance, every field of the answer is empty.
    if (_instance == nullptr) return {};
    return {.module = _instance->_current_view_module,
            .view_class = _instance->_current_view.view_class,
            .item_data = _instance->_current_view_item_id};
}

void MainController::show_tessellar_dialog(int num_pals, int num_colors) {
    // Static, and it does nothing without an instance or its tessellar controller.
    if (_instance && _instance->tessellar_controller) _instance->tessellar_controller->run(num_pals, num_colors);
}

void MainController::show_spritecollab_browser() {}

}  // namespace lanternox
