/*
 * Builds and runs the page for one language's strings. The constructor reads the language from the
 * item data, takes the shared string file, the codec and the categories from the module, fills the
 * category list and the string store, and connects the handlers only at the end. The store holds
 * every string with its 1-based number. The view reads the store through a TreeModelFilter that is
 * built again on each category or search change, and that filter decides which rows show from the
 * active block range and the lower-cased texts. Edits, imports and exports all go through the same
 * Str object. Each edit is checked against the codec and each change is reported to the module,
 * and a constructor failure is stored for create() to hand on.
 */
#include "lanternox/module/strings/widget/strings_page.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <spdlog/spdlog.h>

#include <exception>
#include <stdexcept>

#include "base/atomic_file.h"
#include "base/read_file.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/core/ui/widget/cell_renderer_text_view.h"
#include "lanternox/module/strings/language_item.h"
#include "lanternox/module/strings/module.h"
#include "lanternox/module/strings/string_categories.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/paths.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/str/str.h"
#include "lanternox_files/str/str_csv.h"
#include "lanternox_files/str/str_handler.h"
#include "lanternox_files/str/string_codec.h"

namespace lanternox::strings {

using lanternox_files::_;
using lanternox_files::f;

namespace {

std::string strings_page_lower(std::string_view text) {
    // The length is passed explicitly, so only the view's bytes are read. The folded copy is
    // allocated by GLib, so it is copied into a std::string and freed.
    gchar* folded = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string out(folded);
    g_free(folded);
    return out;
}

// The third line of both information boxes.
std::string csv_quoting_line() {
    // The quote character is joined on outside the translated parts, so translators never handle
    // it.
    return _("- Strings may be quoted with: ") + "\"" + _(" and escaped with double quotes.");
}

}  // namespace

const LxStringsStringsPage::StringColumns& LxStringsStringsPage::string_columns() {
    // Built once and shared by every page; a store and the code that reads it must use this same
    // record for the column indices to agree.
    static const StringColumns columns;
    return columns;
}

const LxStringsStringsPage::CategoryColumns& LxStringsStringsPage::category_columns() {
    static const CategoryColumns columns;
    return columns;
}

LxStringsStringsPage* LxStringsStringsPage::create(StringsModule& module, const ItemData& item_data) {
    // The UI template is loaded once for all pages, and each call only instantiates it.
    static const LocalePatchedGtkTemplate page_template("widget/strings/strings.ui");
    auto* page = page_template.instantiate<LxStringsStringsPage>(module, item_data);
    // The constructor catches its own failures, so the error is only known here, after the builder
    // has made the page.
    return built_or_thrown(page, page->construction_error);
}

LxStringsStringsPage::LxStringsStringsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                           StringsModule& module_, const ItemData& item_data)
    : Gtk::Box(cobject), module(module_) {
    try {
        // Yields nothing when the item data is not a LanguageItem, which is turned into an error
        // rather than a page without a file.
        auto language = item_data.record<LanguageItem>();
        if (!language) throw std::invalid_argument("The strings page needs a language as its item data.");
        // Handlers return early while this is set; it is cleared only after the last one is
        // connected.
        suppress_signals = true;
        langname = language->language.name_localized;
        filename = language->language.filename;

        lang_name = builder_get_assert<Gtk::Label>(builder, "lang_name");
        category_tree = builder_get_assert<Gtk::TreeView>(builder, "category_tree");
        search = builder_get_assert<Gtk::SearchEntry>(builder, "search");
        string_tree = builder_get_assert<Gtk::TreeView>(builder, "string_tree");
        btn_import = builder_get_assert<Gtk::Button>(builder, "btn_import");
        btn_export = builder_get_assert<Gtk::Button>(builder, "btn_export");

        lang_name->set_text(f("{langname} Text Strings", fmt::arg("langname", langname)));

        str = module.get_string_file(filename);
        codec = &lanternox_files::StringCodec::for_name(module.string_encoding());
        // The position of a block in this list is what the category rows store in their block
        // column.
        categories = string_categories(module.string_blocks());

        // Categories are filled first. fill_strings ends in refilter, which reads active_category,
        // and at this point it is still empty, so every string shows.
        fill_categories();
        fill_strings();

        category_tree->get_selection()->signal_changed().connect(
            sigc::mem_fun(*this, &LxStringsStringsPage::on_cr_category_changed));
        search->signal_search_changed().connect(sigc::mem_fun(*this, &LxStringsStringsPage::on_search_search_changed));
        btn_import->signal_clicked().connect(sigc::mem_fun(*this, &LxStringsStringsPage::on_btn_import_clicked));
        btn_export->signal_clicked().connect(sigc::mem_fun(*this, &LxStringsStringsPage::on_btn_export_clicked));
        suppress_signals = false;
    } catch (...) {
        construction_error = std::current_exception();
    }
}

LxStringsStringsPage::~LxStringsStringsPage() = default;

std::optional<std::string> LxStringsStringsPage::presence_text(std::string_view field) const {
    if (field == "langname") return langname;
    return std::nullopt;
}

void LxStringsStringsPage::fill_categories() {
    const auto& columns = category_columns();
    category_store = Gtk::ListStore::create(columns);
    auto all = *category_store->append();
    all[columns.label] = _("(All)");
    // -1 marks "(All)". The category handler treats any value outside the list, this one included,
    // as no category.
    all[columns.block] = -1;
    for (size_t i = 0; i < categories.size(); ++i) {
        auto row = *category_store->append();
        row[columns.label] = categories[i].name_localized;
        row[columns.block] = static_cast<int>(i);
    }
    category_tree->set_model(category_store);
    category_tree->remove_all_columns();
    category_tree->append_column(_("Category"), columns.label);
    // Selects "(All)". Its change handler is not connected yet, so the selection does not trigger
    // a refilter.
    category_tree->get_selection()->select(category_store->children().begin());
}

void LxStringsStringsPage::fill_strings() {
    const auto& columns = string_columns();
    // The view is detached before its columns are removed, so it does not follow the old store
    // while the new one is built.
    string_tree->unset_model();
    string_tree->remove_all_columns();

    auto* renderer = Gtk::make_managed<CellRendererTextView>();
    renderer->property_wrap_mode() = Pango::WRAP_WORD_CHAR;
    // Long strings wrap at word or character boundaries once a cell reaches 600 pixels.
    renderer->property_wrap_width() = 600;
    auto* column = Gtk::make_managed<Gtk::TreeViewColumn>(_("String"));
    column->pack_start(*renderer, true);
    column->add_attribute(renderer->property_text(), columns.text);
    column->add_attribute(renderer->property_editable(), columns.editable);
    column->set_expand(true);
    string_tree->append_column(*column);
    renderer->signal_edited().connect(sigc::mem_fun(*this, &LxStringsStringsPage::on_string_renderer_edited));

    // Filled through the C call that sets a whole row at once: with some 20,000 strings the
    // per-cell setters cost most of the page's build.
    string_store = Gtk::ListStore::create(columns);
    GtkListStore* store = string_store->gobj();
    lowered.clear();
    lowered.reserve(str->strings.size());
    for (size_t i = 0; i < str->strings.size(); ++i) {
        const std::string& text = str->strings[i];
        // The arguments are pairs of column index and value, closed by -1, and position -1 appends
        // the row. String i is stored as number i + 1, so string 0 gets number 1.
        gtk_list_store_insert_with_values(store, nullptr, -1, columns.number.index(), static_cast<gint>(i + 1),
                                          columns.text.index(), text.c_str(), columns.editable.index(), TRUE, -1);
        // lowered[i] always belongs to string i; the edit handler replaces it whenever string i
        // changes.
        lowered.push_back(strings_page_lower(text));
    }
    refilter();
}

bool LxStringsStringsPage::is_row_visible(const Gtk::TreeModel::const_iterator& row) const {
    gint number = 0;
    gtk_tree_model_get(GTK_TREE_MODEL(string_store->gobj()), const_cast<GtkTreeIter*>(row.gobj()),
                       string_columns().number.index(), &number, -1);
    // The stored number is turned back into an index: number 150 is index 149.
    const auto index = static_cast<size_t>(number - 1);
    // A block's range includes begin and excludes end, so a block with begin 100 and end 150 shows
    // indices 100 to 149.
    if (active_category && (index < active_category->begin || index >= active_category->end)) return false;
    // Both sides are lower case, so the search ignores case. The bounds check keeps lowered from
    // being read past its end.
    if (!search_text.empty() && (index >= lowered.size() || lowered[index].find(search_text) == std::string::npos)) {
        return false;
    }
    return true;
}

void LxStringsStringsPage::refilter() {
    // Re-filtering a filter in place reports every row of the store as changed, one by one; with
    // some 20,000 strings a new filter over the same store, which asks each row once, costs a
    // fraction of that.
    string_filter = Gtk::TreeModelFilter::create(string_store);
    // The visible function is bound to this page and reads the page's current category and search
    // text on each call.
    string_filter->set_visible_func(sigc::mem_fun(*this, &LxStringsStringsPage::is_row_visible));
    // Swapping the model lets the previous filter go once nothing else holds it.
    string_tree->set_model(string_filter);
}

void LxStringsStringsPage::on_cr_category_changed() {
    if (suppress_signals) return;
    auto selected = category_tree->get_selection()->get_selected();
    // With nothing selected, the page behaves as if "(All)" were chosen.
    const int block = selected ? static_cast<int>((*selected)[category_columns().block]) : -1;
    if (block >= 0 && static_cast<size_t>(block) < categories.size()) {
        // Copies the block, so the filter does not hold a reference into the categories vector.
        active_category = categories[static_cast<size_t>(block)];
    } else {
        active_category.reset();
    }
    refilter();
}

void LxStringsStringsPage::on_search_search_changed() {
    if (suppress_signals) return;
    // The search text is folded once per change; each row's text was folded when the store was
    // filled.
    search_text = strings_page_lower(search->get_text().raw());
    refilter();
}

void LxStringsStringsPage::on_string_renderer_edited(const Glib::ustring& path, const Glib::ustring& new_text) {
    // The edited path counts rows of the filter, not of the store.
    auto filtered_row = string_filter->get_iter(Gtk::TreeModel::Path(path));
    if (!filtered_row) return;
    // The filtered path shifts with every block and search; the row's number does not.
    const int number = (*filtered_row)[string_columns().number];
    const auto index = static_cast<size_t>(number - 1);
    // A number of 0 would wrap round to a huge index; either check rejects it, and an index past
    // the file's strings changes nothing.
    if (number < 1 || index >= str->strings.size()) return;
    get_logger("lanternox.module.strings")
        ->debug("Edited string {} (row {}): {:?} -> {:?}", index, path.raw(), str->strings[index], new_text.raw());
    try {
        // Text the codec cannot store is refused with an error box before the store, the file or
        // the search text is changed.
        lanternox_files::require_storable(new_text.raw(), *codec);
    } catch (const std::exception&) {
        display_failure(std::current_exception(), _("Error editing the string."), {}, parent_window());
        return;
    }
    // The write goes to the store row found through the filter row; the store is what holds the
    // text.
    auto row = string_filter->convert_iter_to_child_iter(filtered_row);
    (*row)[string_columns().text] = new_text;
    // The store, the Str and lowered are updated together, so the display, the saved file and the
    // search all see the same text.
    str->strings[index] = new_text.raw();
    lowered[index] = strings_page_lower(new_text.raw());
    // Reported after the change, so the project and the tree entry are flagged only for an edit
    // that was accepted.
    module.mark_as_modified(filename);
}

Gtk::Window* LxStringsStringsPage::parent_window() {
    // Outside a window the top level is not a Gtk::Window, so the dialogs get a null parent.
    return dynamic_cast<Gtk::Window*>(get_toplevel());
}

void LxStringsStringsPage::on_btn_import_clicked() {
    Gtk::Window* parent = parent_window();
    {
        LanternoxMessageDialog info(parent, Gtk::DIALOG_MODAL, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
                                    _("Import is done from a CSV file with the following specifications:") + "\n" +
                                        _("- Has to contain all strings in order, one per row") + "\n" +
                                        csv_quoting_line());
        info.run();
    }
    const auto chosen = choose_path({.title = _("Import strings from..."),
                                     .action = ChooseAction::OPEN,
                                     .filters = {add_dialog_csv_filter},
                                     .parent = parent,
                                     .accept_label = _("_Open"),
                                     .cancel_label = _("_Cancel")});
    // Cancelling the chooser gives no path, and nothing is imported.
    if (chosen) import_from(*chosen);
}

void LxStringsStringsPage::import_from(const std::filesystem::path& file_name) {
    try {
        lanternox_files::import_strings_csv(*str, lxbase::read_text_file(file_name), *codec);
    } catch (const std::exception&) {
        // After a failure, returning here skips marking the file and rebuilding the view.
        display_failure(std::current_exception(), _("Error importing the strings."), {}, parent_window());
        return;
    }
    module.mark_as_modified(filename);
    reload_shown_view();
}

void LxStringsStringsPage::on_btn_export_clicked() {
    Gtk::Window* parent = parent_window();
    {
        LanternoxMessageDialog info(parent, Gtk::DIALOG_MODAL, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
                                    _("Export is done to a CSV file with the following specifications:") + "\n" +
                                        _("- Contains all strings in order, one per row") + "\n" + csv_quoting_line());
        info.run();
    }
    const auto chosen = choose_path({.title = _("Export strings as..."),
                                     .action = ChooseAction::SAVE,
                                     .filters = {add_dialog_csv_filter},
                                     .parent = parent,
                                     .accept_label = _("_Save"),
                                     .cancel_label = _("_Cancel")});
    // The chosen path is handed on as a string, and export_to adds the extension there.
    if (chosen) export_to(chosen->string());
}

void LxStringsStringsPage::export_to(const std::string& file_name) {
    try {
        const std::string csv = lanternox_files::strings_to_csv(str->strings);
        // For example, "names" is written as "names.csv", while "names.csv" stays as it is.
        lxbase::write_file_atomically(lanternox_files::add_extension_if_missing(file_name, "csv"),
                                      std::string_view(csv));
    } catch (const std::exception&) {
        // Export only writes outside the ROM, so success marks nothing as modified.
        display_failure(std::current_exception(), _("Error exporting the strings."), {}, parent_window());
    }
}

}  // namespace lanternox::strings
