/*
 * Runs the browser window of the online sprite repository: a searchable list of monsters on the
 * left and the forms of the chosen one on the right. get_instance builds the window once from its
 * template and calls reinit, which bumps the settings generation, resets the widgets, makes a new
 * client and starts a list load on a detached thread. That thread groups the rows with rows_of and
 * posts them to the main loop, where fill_list swaps in a fresh store. Choosing a row runs
 * load_monster the same way, and forms_loaded builds one page per form whose buttons call the
 * module's static apply functions. Every posted result holds a weak token on `alive` and its
 * generation, and is dropped if the window is gone or the settings changed since.
 */
#include "lanternox/module/spritecollab/widget/browser_page.h"

#include <gdkmm/pixbuf.h>
#include <glibmm/markup.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/headerbar.h>
#include <gtkmm/image.h>
#include <gtkmm/infobar.h>
#include <gtkmm/label.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/stack.h>
#include <gtkmm/stacksidebar.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <thread>

#include "image/image.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/tasks/main_loop.h"
#include "lanternox/core/ui/browser.h"
#include "lanternox/core/ui/help_base_url.h"
#include "lanternox/core/ui/list_utils.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/spritecollab/module.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/spritecollab/spritecollab_client.h"

namespace lanternox::spritecollab {

namespace {

namespace sc = lanternox_files::spritecollab;
using lanternox_files::_;

// Set by get_instance, and cleared by destroy_instance and by the destructor of this window.
LxSpritecollabBrowserPage* the_instance = nullptr;

// Copied into a window only by its constructor, so set_initial_addresses affects windows made
// later, never the one already built.
struct InitialAddresses {
    std::string server = sc::DEFAULT_SERVER;
    std::optional<std::string> browser = std::string(DEFAULT_SERVER_BROWSER);
};

// Built on the first call, so the defaults do not depend on the order in which static objects of
// different files are initialised.
InitialAddresses& initial_addresses() {
    static InitialAddresses addresses;
    return addresses;
}

// The preset store of the settings dialog.
struct PresetColumns : Gtk::TreeModelColumnRecord {
    // The order of the add calls fixes the column indices; label becomes column 0, which the
    // preset combo box shows through add_attribute with index 0.
    PresetColumns() {
        add(label);
        add(editable);
        add(server);
        add(browser);
    }
    Gtk::TreeModelColumn<Glib::ustring> label;
    Gtk::TreeModelColumn<bool> editable;
    Gtk::TreeModelColumn<Glib::ustring> server;
    Gtk::TreeModelColumn<Glib::ustring> browser;
};

// One column record, shared by the creation of the preset store and every read of its rows.
const PresetColumns& preset_columns() {
    static const PresetColumns columns;
    return columns;
}

// rows_of makes a list row only for forms that pass this test.
bool is_base_form(const std::string& path) {
    return path.empty() || path == "0" || path == "0000";
}

// Zero-pads to four digits: 25 gives "0025" and 1234 stays "1234"; used for the list labels and
// the website anchor.
std::string four_digits(int id) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", id);
    return text;
}

// An empty image gives a null pointer, which make_form_page shows as "n/a". An indexed image is
// converted to RGBA first, because the pixbuf is always 8-bit RGB with alpha.
Glib::RefPtr<Gdk::Pixbuf> pixbuf_of(const lximage::Image& image) {
    if (image.empty()) return {};
    const lximage::Image rgba = image.is_indexed() ? image.to_rgba() : image;
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, true, 8, rgba.width(), rgba.height());
    const auto data = rgba.data();
    // Source rows are read as packed, width * 4 bytes each; the pixbuf rowstride may be larger
    // because of padding, hence the copy row by row instead of one memcpy.
    const size_t row_bytes = static_cast<size_t>(rgba.width()) * 4;
    for (int y = 0; y < rgba.height(); ++y) {
        std::memcpy(pixbuf->get_pixels() + static_cast<size_t>(y) * pixbuf->get_rowstride(),
                    data.data() + static_cast<size_t>(y) * row_bytes, row_bytes);
    }
    return pixbuf;
}

// Managed: the container the label is attached to owns and frees it.
Gtk::Label* markup_label(const std::string& markup) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_markup(markup);
    return label;
}

// Read-only and word-wrapped; the text is whatever credits_text formats from the list.
Gtk::TextView* credits_view(const std::vector<sc::Credit>& credits) {
    auto* view = Gtk::manage(new Gtk::TextView());
    view->set_wrap_mode(Gtk::WRAP_WORD);
    view->set_hexpand(true);
    view->set_editable(false);
    view->get_buffer()->set_text(sc::credits_text(credits));
    return view;
}

// Selects the first row of a stack's side bar (its list inside); a side bar built otherwise is
// left as it is. The side bar follows changes of the shown page only, and the first page of a new
// set is shown from the start.
void select_first_row(Gtk::Widget& widget) {
    // Tested on the C type because gtkmm does not expose the side bar's inner list box; each list
    // box reached gets its first row selected, and other widgets are searched through as
    // containers.
    if (GTK_IS_LIST_BOX(widget.gobj())) {
        GtkListBox* list = GTK_LIST_BOX(widget.gobj());
        if (GtkListBoxRow* first = gtk_list_box_get_row_at_index(list, 0)) gtk_list_box_select_row(list, first);
        return;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) select_first_row(*child);
    }
}

// The list rows of a monster list: sorted by id (stable), one row per base form, each with the
// list of all its monster's forms.
struct ListRows {
    // Parallel to forms: forms[i] belongs to monsters[i].
    std::vector<std::pair<int, std::string>> monsters;
    std::vector<std::shared_ptr<std::vector<std::string>>> forms;
};

// Example: entries (25,"0000"), (25,"0001"), (1,"0000") sort to (1,"0000"), (25,"0000"),
// (25,"0001") and give the rows 1 and 25, with 25's forms being "0000" and "0001". The stable sort
// keeps the server's form order within one monster. An id with no base form gets no row.
ListRows rows_of(std::vector<sc::MonsterFormInfoWithPortrait> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.monster_id < b.monster_id; });
    ListRows rows;
    std::map<int, std::shared_ptr<std::vector<std::string>>> by_id;
    for (auto& entry : entries) {
        // operator[] makes a null pointer for a new id, which the next line replaces by an empty
        // list.
        auto& forms = by_id[entry.monster_id];
        if (!forms) forms = std::make_shared<std::vector<std::string>>();
        forms->push_back(entry.form_path);
        // The row takes the shared list at the base form, and later forms of the same id still
        // land in it. Two base forms of one id give two rows that share one list.
        if (is_base_form(entry.form_path)) {
            rows.monsters.emplace_back(entry.monster_id, std::move(entry.monster_name));
            rows.forms.push_back(forms);
        }
    }
    return rows;
}

}  // namespace

// The sheet is shared so that the Apply Portraits button keeps its image alive after the vector of
// loaded forms is gone.
struct LxSpritecollabBrowserPage::LoadedForm {
    sc::MonsterFormDetails details;
    std::shared_ptr<const lximage::Image> sheet;
};

// --- The one window ---------------------------------------------------------------------------

LxSpritecollabBrowserPage& LxSpritecollabBrowserPage::get_instance(SpritecollabModule&) {
    // The template is parsed once. the_instance is set before reinit, so instance_or_null already
    // returns the window while reinit and its loads run.
    if (the_instance == nullptr) {
        static const LocalePatchedGtkTemplate page_template("widget/spritecollab/browser.ui");
        auto* page = page_template.instantiate<LxSpritecollabBrowserPage>();
        the_instance = page;
        // Without a main window the browser is a free-standing window.
        if (Gtk::Window* main = main_window_or_null()) page->set_transient_for(*main);
        page->set_default_size(1100, 720);
        page->reinit();
    }
    return *the_instance;
}

LxSpritecollabBrowserPage* LxSpritecollabBrowserPage::instance_or_null() {
    return the_instance;
}

// The destructor also clears the_instance, so a second call deletes a null pointer, which does
// nothing.
void LxSpritecollabBrowserPage::destroy_instance() {
    delete the_instance;
    the_instance = nullptr;
}

void LxSpritecollabBrowserPage::set_initial_addresses(std::string server_url, std::optional<std::string> browser_url) {
    initial_addresses() = {std::move(server_url), std::move(browser_url)};
}

// Made through the template's instantiate. `alive` points back at this window, and the loads get
// only weak copies of it.
LxSpritecollabBrowserPage::LxSpritecollabBrowserPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder)
    : Gtk::Window(cobject),
      spriteserver_url(initial_addresses().server),
      spritebrowser_url(initial_addresses().browser),
      alive(std::make_shared<LxSpritecollabBrowserPage*>(this)) {
    // The names must match the object ids in browser.ui.
    sc_paned = builder_get_assert<Gtk::Paned>(builder, "sc_paned");
    sc_infobar = builder_get_assert<Gtk::InfoBar>(builder, "sc_infobar");
    sc_tree = builder_get_assert<Gtk::TreeView>(builder, "sc_tree");
    sc_stack = builder_get_assert<Gtk::Stack>(builder, "sc_stack");
    sc_content_stack = builder_get_assert<Gtk::Stack>(builder, "sc_content_stack");
    sc_content_switcher = builder_get_assert<Gtk::StackSidebar>(builder, "sc_content_switcher");
    sc_header = builder_get_assert<Gtk::HeaderBar>(builder, "sc_header");
    sc_search = builder_get_assert<Gtk::SearchEntry>(builder, "sc_search");
    sc_external = builder_get_assert<Gtk::Button>(builder, "sc_external");
    sc_settings = builder_get_assert<Gtk::Button>(builder, "sc_settings");
    sc_help = builder_get_assert<Gtk::Button>(builder, "sc_help");
    sc_diag_settings = builder_get_assert<Gtk::Dialog>(builder, "sc_diag_settings");
    sc_diag_preset = builder_get_assert<Gtk::ComboBox>(builder, "sc_diag_preset");
    sc_diag_server_url = builder_get_assert<Gtk::Entry>(builder, "sc_diag_server_url");
    sc_diag_browser_url = builder_get_assert<Gtk::Entry>(builder, "sc_diag_browser_url");

    // This empty store and its filter stand in until the first fill_list replaces both.
    monster_store = Gtk::ListStore::create(store_columns);
    monster_filter = Gtk::TreeModelFilter::create(monster_store);
    monster_filter->set_visible_column(store_columns.visible);
    sc_tree->set_model(monster_filter);
    auto* renderer = Gtk::manage(new Gtk::CellRendererText());
    // Index 3 is the label column, given BrowserColumns' add order: visible, name, id, label,
    // forms.
    Gtk::TreeViewColumn* column = create_tree_view_column(_("Pokémon"), *renderer, {{"text", 3}});
    // Rows of one height: the view need not measure hundreds of rows when the list fills.
    column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
    column->set_expand(true);
    sc_tree->append_column(*column);
    // GTK's fixed height mode needs every column to be fixed-sized, which is why the sizing is set
    // first.
    sc_tree->set_fixed_height_mode(true);
    sc_paned->set_position(200);
    sc_diag_settings->set_transient_for(*this);
    sc_diag_settings->set_attached_to(*this);

    sc_tree->get_selection()->signal_changed().connect(
        sigc::mem_fun(*this, &LxSpritecollabBrowserPage::on_sc_tree_selection_changed));
    sc_search->signal_search_changed().connect(
        sigc::mem_fun(*this, &LxSpritecollabBrowserPage::on_sc_search_search_changed));
    sc_settings->signal_clicked().connect(sigc::mem_fun(*this, &LxSpritecollabBrowserPage::on_sc_settings_clicked));
    sc_diag_preset->signal_changed().connect(
        sigc::mem_fun(*this, &LxSpritecollabBrowserPage::on_sc_diag_preset_changed));
    sc_external->signal_clicked().connect(sigc::mem_fun(*this, &LxSpritecollabBrowserPage::on_sc_external_clicked));
    sc_help->signal_clicked().connect(sigc::mem_fun(*this, &LxSpritecollabBrowserPage::on_sc_help_clicked));
    // Closing hides: the list, search, settings and shown forms stay for the next showing.
    signal_delete_event().connect([this](GdkEventAny*) {
        hide();
        return true;
    });
}

// `alive` is reset first, so results posted but not yet run find their token expired.
LxSpritecollabBrowserPage::~LxSpritecollabBrowserPage() {
    on_self_destroy();
    if (the_instance == this) the_instance = nullptr;
}

void LxSpritecollabBrowserPage::on_self_destroy() {
    // Expires every weak token that the threads and their posted callbacks hold. The settings
    // dialog is a window of its own, not a child of this one, so it is destroyed here.
    alive.reset();
    safe_destroy(sc_diag_settings);
    sc_diag_settings = nullptr;
}

// --- The monster list ---------------------------------------------------------------------------

void LxSpritecollabBrowserPage::reinit() {
    // Selection handling is blocked until fill_list. The bump makes results of loads started
    // earlier drop themselves: a load started under generation 3 that finishes after this call,
    // which moved it to 4, is discarded.
    disable_switch = true;
    ++settings_generation;
    // The subtitle shows the website address if there is one and otherwise the server's; the
    // external button works only with a website.
    if (spritebrowser_url) {
        sc_header->set_subtitle(*spritebrowser_url);
        sc_external->set_sensitive(true);
    } else {
        sc_header->set_subtitle(spriteserver_url);
        sc_external->set_sensitive(false);
    }
    monster_store->clear();
    monster_filter->refilter();
    sc_search->set_text("");
    search_text.clear();
    // The info bar stays shown while the list loads; fill_list or list_failed hides it.
    gtk_info_bar_set_revealed(sc_infobar->gobj(), true);
    sc_stack->set_visible_child("sc_page_welcome");
    // A new client for each set of settings; threads still running hold their own shared pointer
    // to the old client, which lives until they end.
    spriteclient = std::make_shared<sc::SpriteCollabClient>(spriteserver_url, true);
    start_list_load();
}

void LxSpritecollabBrowserPage::start_list_load() {
    // The thread never touches the window; only the callback it posts does, on the main loop.
    std::weak_ptr<LxSpritecollabBrowserPage*> token = alive;
    // The client and generation are captured at start, so a later reinit changes neither for this
    // load.
    std::thread([client = spriteclient, generation = settings_generation, token] {
        try {
            // Fetching, sorting and grouping all run on the worker thread, off the main loop.
            ListRows rows = rows_of(client->session()->list_monster_forms(true));
            post_to_main_loop([token, generation, rows = std::move(rows)]() mutable {
                auto page = token.lock();
                // Dropped if the window is gone or other settings were applied since.
                if (!page || (*page)->settings_generation != generation) return;
                (*page)->fill_list(std::move(rows.monsters), std::move(rows.forms));
            });
        } catch (...) {
            // The exception_ptr carries any exception over to the main thread, where it is shown.
            post_to_main_loop([token, generation, error = std::current_exception()] {
                auto page = token.lock();
                if (!page || (*page)->settings_generation != generation) return;
                (*page)->list_failed(error);
            });
        }
    }).detach();
}

// Rows past the end of forms get an empty form list instead of an out-of-range read. Clearing
// disable_switch at the end lets choices in the list load forms again.
void LxSpritecollabBrowserPage::fill_list(std::vector<std::pair<int, std::string>> monsters,
                                          std::vector<std::shared_ptr<std::vector<std::string>>> forms) {
    // The rows go into a store nothing listens to yet, which then replaces the shown one: the
    // filter and the view would otherwise follow every appended row and set column.
    sc_tree->unset_model();
    auto filled = Gtk::ListStore::create(store_columns);
    for (size_t i = 0; i < monsters.size(); ++i) {
        const auto& [id, name] = monsters[i];
        Gtk::TreeModel::Row row = *filled->append();
        row[store_columns.visible] = true;
        row[store_columns.name] = name;
        row[store_columns.id] = id;
        // Id 7 named "Abc" gives "0007: Abc".
        row[store_columns.label] = four_digits(id) + ": " + name;
        row[store_columns.forms] = i < forms.size() ? forms[i] : std::make_shared<std::vector<std::string>>();
    }
    monster_store = filled;
    // A filter stays bound to the model it was made on, so the new store needs a new filter.
    monster_filter = Gtk::TreeModelFilter::create(monster_store);
    monster_filter->set_visible_column(store_columns.visible);
    sc_tree->set_model(monster_filter);
    gtk_info_bar_set_revealed(sc_infobar->gobj(), false);
    disable_switch = false;
}

// The list stays empty and disable_switch stays set, so nothing can be chosen until the next
// reinit.
void LxSpritecollabBrowserPage::list_failed(std::exception_ptr error) {
    gtk_info_bar_set_revealed(sc_infobar->gobj(), false);
    display_error(error, _("Failed loading list of Pokémon from the configured SpriteCollab server."),
                  {.error_title = _("Error Updating Sprites"), .window = this});
}

// Trims whitespace and matches the lowercased text as a substring of the name; the id digits of
// the label are not searched. A text of only whitespace trims to empty, which shows every row.
void LxSpritecollabBrowserPage::on_sc_search_search_changed() {
    const Glib::ustring text = sc_search->get_text();
    const auto first = text.find_first_not_of(" \t\n\r\f\v");
    const auto last = text.find_last_not_of(" \t\n\r\f\v");
    // For "  ab " first is 2 and last is 3, so the substring has length 2: "ab".
    const Glib::ustring trimmed = first == Glib::ustring::npos ? Glib::ustring() : text.substr(first, last - first + 1);
    search_text = trimmed.raw();
    const Glib::ustring needle = trimmed.lowercase();
    for (const auto& row : monster_store->children()) {
        const bool visible = needle.empty() || row.get_value(store_columns.name).lowercase().find(needle) != Glib::ustring::npos;
        // Only changed rows are written, since each write makes the filter re-check that row.
        if (row.get_value(store_columns.visible) != visible) row.set_value(store_columns.visible, visible);
    }
}

// --- The forms of a monster -------------------------------------------------------------------

void LxSpritecollabBrowserPage::on_sc_tree_selection_changed() {
    // Set between reinit and fill_list, when changing the model may move the selection.
    if (disable_switch) return;
    auto selected = sc_tree->get_selection()->get_selected();
    if (!selected) return;
    load_monster((*selected)[store_columns.id], (*selected)[store_columns.forms]);
}

void LxSpritecollabBrowserPage::load_monster(int monster_id, std::shared_ptr<std::vector<std::string>> form_paths) {
    // One form load at a time. The tree is also made insensitive, so a click while loading is
    // dropped here at most.
    if (form_loading) return;
    form_loading = true;
    sc_stack->set_visible_child("sc_page_loader");
    sc_tree->set_sensitive(false);
    std::weak_ptr<LxSpritecollabBrowserPage*> token = alive;
    // A copy for the thread; a null list means no paths.
    std::vector<std::string> paths = form_paths ? *form_paths : std::vector<std::string>{};
    std::thread([client = spriteclient, generation = settings_generation, token, monster_id, paths] {
        try {
            std::vector<LoadedForm> loaded;
            for (auto& [details, sheet] : sc::load_monster_forms(*client->session(), monster_id, paths)) {
                loaded.push_back({std::move(details), std::make_shared<const lximage::Image>(std::move(sheet))});
            }
            post_to_main_loop([token, generation, loaded = std::move(loaded)]() mutable {
                auto page = token.lock();
                if (!page) return;
                // The tree was locked by this window whatever the settings were, so it is unlocked
                // even when the result itself is dropped.
                if ((*page)->settings_generation != generation) {
                    // Settings were applied since: the list is another server's now.
                    (*page)->form_loading = false;
                    (*page)->sc_tree->set_sensitive(true);
                    return;
                }
                (*page)->forms_loaded(std::move(loaded));
            });
        } catch (...) {
            post_to_main_loop([token, generation, error = std::current_exception()] {
                auto page = token.lock();
                if (!page) return;
                if ((*page)->settings_generation != generation) {
                    (*page)->form_loading = false;
                    (*page)->sc_tree->set_sensitive(true);
                    return;
                }
                (*page)->forms_failed(error);
            });
        }
    }).detach();
}

// An empty result goes down the same failure path as a thrown error. forms_failed clears
// form_loading and unlocks the tree itself, so the catch returns before doing it again.
void LxSpritecollabBrowserPage::forms_loaded(std::vector<LoadedForm> forms) {
    try {
        if (forms.empty()) throw sc::SpriteCollabError("Invalid result returned: No form.");
        // With homogeneous sizing off, each form page is sized to its own content and not to the
        // largest one.
        sc_content_stack->set_hhomogeneous(false);
        sc_content_stack->set_vhomogeneous(false);
        for (Gtk::Widget* child : sc_content_stack->get_children()) gtk_widget_destroy(child->gobj());
        // Pages are named by form path, which is unique; two forms may have the same title.
        for (const LoadedForm& form : forms) {
            const std::string title = sc::form_page_name(form.details);
            // Stack child names must be unique, so the form path is the name and the title only
            // labels the side bar.
            sc_content_stack->add(*make_form_page(form), form.details.form_path, title);
        }
        sc_stack->set_visible_child("sc_page_content");
        std::vector<Gtk::Widget*> pages = sc_content_stack->get_children();
        // The first page is shown explicitly, and select_first_row then brings the side bar in
        // line with it.
        if (!pages.empty()) sc_content_stack->set_visible_child(*pages.front());
        select_first_row(*sc_content_switcher);
    } catch (...) {
        forms_failed(std::current_exception());
        return;
    }
    form_loading = false;
    sc_tree->set_sensitive(true);
}

void LxSpritecollabBrowserPage::forms_failed(std::exception_ptr error) {
    display_error(error, _("Failed loading this Pokémon."), {.error_title = _("Error Loading Pokémon"), .window = this});
    // Going back to the welcome page hides any half-filled content.
    sc_stack->set_visible_child("sc_page_welcome");
    form_loading = false;
    sc_tree->set_sensitive(true);
}

// Grid rows: 0 title across both columns, 1 headings, 2 sheet and animation list, 3 apply buttons,
// 4 credits, 5 website button.
Gtk::Widget* LxSpritecollabBrowserPage::make_form_page(const LoadedForm& form) {
    const sc::MonsterFormDetails& details = form.details;
    auto* grid = Gtk::manage(new Gtk::Grid());
    grid->set_margin_start(10);
    grid->set_margin_end(10);
    grid->set_margin_top(10);
    grid->set_margin_bottom(10);
    grid->set_row_spacing(10);
    grid->set_column_spacing(5);

    // The name is escaped so markup characters in it show as text; Pango sizes are in 1/1024
    // point, so 24576 is 24 pt.
    grid->attach(*markup_label("<span size=\"24576\">" + Glib::Markup::escape_text(details.full_form_name).raw() +
                               "</span>"),
                 0, 0, 2, 1);
    grid->attach(*markup_label("<b>" + _("Portraits:") + "</b>"), 0, 1);
    grid->attach(*markup_label("<b>" + _("Sprites:") + "</b>"), 1, 1);

    if (auto pixbuf = pixbuf_of(*form.sheet)) {
        auto* sheet = Gtk::manage(new Gtk::Image(pixbuf));
        sheet->set_valign(Gtk::ALIGN_START);
        grid->attach(*sheet, 0, 2);
    } else {
        grid->attach(*Gtk::manage(new Gtk::Label(_("n/a"))), 0, 2);
    }

    auto* animations_sw = Gtk::manage(new Gtk::ScrolledWindow());
    animations_sw->set_propagate_natural_height(true);
    animations_sw->set_max_content_height(400);
    animations_sw->set_hexpand(true);
    auto* animations = Gtk::manage(new Gtk::TreeView());
    animations->set_headers_visible(false);
    Gtk::TreeModelColumnRecord line_columns;
    Gtk::TreeModelColumn<Glib::ustring> line;
    line_columns.add(line);
    auto lines = Gtk::ListStore::create(line_columns);
    // Downloadable animations first, then the copied ones, each named with the animation it
    // copies.
    for (const auto& [name, url] : details.sprites) (*lines->append())[line] = name;
    for (const auto& [name, copy_of] : details.sprites_copy_of) {
        (*lines->append())[line] = lanternox_files::f("{sprite} (copy of {copy_of})", fmt::arg("sprite", name),
                                                      fmt::arg("copy_of", copy_of));
    }
    animations->set_model(lines);
    animations->append_column("", line);
    animations_sw->add(*animations);
    grid->attach(*animations_sw, 1, 2);

    auto* apply_portraits = Gtk::manage(new Gtk::Button(_("Apply Portraits")));
    // Holding the shared sheet keeps the image alive as long as the button.
    apply_portraits->signal_clicked().connect([this, sheet = form.sheet] {
        SpritecollabModule::apply_portraits(this, *sheet);
    });
    grid->attach(*apply_portraits, 0, 3);
    auto* apply_sprites = Gtk::manage(new Gtk::Button(_("Apply Sprites")));
    // The client is read when the button is clicked, so the current one is used.
    apply_sprites->signal_clicked().connect([this, details] {
        SpritecollabModule::apply_sprites(this, *spriteclient, details);
    });
    grid->attach(*apply_sprites, 1, 3);

    auto* credits = Gtk::manage(new Gtk::Grid());
    credits->set_margin_top(10);
    credits->set_margin_bottom(10);
    credits->set_row_spacing(10);
    credits->set_column_spacing(5);
    credits->set_hexpand(true);
    credits->attach(*markup_label("<b><i>" + _("Make sure to credit artists:") + "</i></b>"), 0, 0, 2, 1);
    int row = 1;
    // Pointers to the two lists avoid copying them for the loop.
    for (const auto& [title, list] : {std::pair{_("Portrait Credits:"), &details.portrait_credits},
                                      std::pair{_("Sprite Credits:"), &details.sprite_credits}}) {
        auto* label = markup_label("<b>" + title + "</b>");
        label->set_xalign(0);
        label->set_yalign(0);
        label->set_halign(Gtk::ALIGN_START);
        label->set_valign(Gtk::ALIGN_START);
        label->set_hexpand(false);
        credits->attach(*label, 0, row);
        credits->attach(*credits_view(*list), 1, row);
        ++row;
    }
    grid->attach(*credits, 0, 4, 2, 1);

    auto* website = Gtk::manage(new Gtk::Button(_("Open Details on Website...")));
    // Without a website address the button is off. The handler checks again because later settings
    // can clear the address while this page stays shown.
    website->set_sensitive(spritebrowser_url.has_value());
    website->signal_clicked().connect([this, monster_id = details.monster_id] {
        if (!spritebrowser_url) return;
        std::string base = *spritebrowser_url;
        while (!base.empty() && base.back() == '/') base.pop_back();
        open_in_browser(base + "/#/" + four_digits(monster_id), this);
    });
    grid->attach(*website, 0, 5, 2, 1);
    // Widgets made in code start hidden.
    grid->show_all();
    return grid;
}

// --- Settings and links -------------------------------------------------------------------------

void LxSpritecollabBrowserPage::on_sc_settings_clicked() {
    const PresetColumns& columns = preset_columns();
    // The store and its renderer are set up on the first opening only; the rows are rebuilt on
    // each one.
    if (!preset_store) {
        preset_store = Gtk::ListStore::create(columns);
        sc_diag_preset->set_model(preset_store);
        auto* renderer = Gtk::manage(new Gtk::CellRendererText());
        sc_diag_preset->pack_start(*renderer, true);
        sc_diag_preset->add_attribute(*renderer, "text", 0);
    }
    preset_store->clear();
    auto add = [&](const std::string& label, bool editable, const std::string& server, const std::string& browser) {
        Gtk::TreeModel::Row row = *preset_store->append();
        row[columns.label] = label;
        row[columns.editable] = editable;
        row[columns.server] = server;
        row[columns.browser] = browser;
    };
    add(lanternox_files::f("SpriteCollab (SpriteBot, {server})", fmt::arg("server", sc::DEFAULT_SERVER)), false,
        sc::DEFAULT_SERVER, DEFAULT_SERVER_BROWSER);
    add(lanternox_files::f("NotSpriteCollab ({server})", fmt::arg("server", NOT_SC_SERVER)), false, NOT_SC_SERVER,
        NOT_SC_SERVER_BROWSER);
    add(_("Custom Server"), true, "", "");
    // The preset whose server matches the current address is chosen; any other address counts as
    // Custom Server, whose entries start empty.
    const int active = spriteserver_url == sc::DEFAULT_SERVER ? 0 : spriteserver_url == NOT_SC_SERVER ? 1 : 2;
    sc_diag_preset->set_active(active);
    // Called directly because set_active emits no change when the active row stays the same, which
    // would leave the entries unfilled.
    on_sc_diag_preset_changed();

    // run blocks in a loop of its own until a response, and does not hide the dialog.
    const int response = sc_diag_settings->run();
    sc_diag_settings->hide();
    if (response == Gtk::RESPONSE_APPLY) apply_settings(sc_diag_server_url->get_text(), sc_diag_browser_url->get_text());
}

void LxSpritecollabBrowserPage::apply_settings(const std::string& server_url, const std::string& browser_url) {
    spriteserver_url = server_url;
    // An empty website address means none: no subtitle link, and the external and website buttons
    // are off.
    spritebrowser_url = browser_url.empty() ? std::nullopt : std::optional<std::string>(browser_url);
    reinit();
}

void LxSpritecollabBrowserPage::on_sc_diag_preset_changed() {
    auto active = sc_diag_preset->get_active();
    if (!active) return;
    const PresetColumns& columns = preset_columns();
    // The two fixed presets lock the entries; Custom Server unlocks them.
    const bool editable = (*active)[columns.editable];
    sc_diag_server_url->set_text((*active)[columns.server]);
    sc_diag_browser_url->set_text((*active)[columns.browser]);
    sc_diag_server_url->set_sensitive(editable);
    sc_diag_browser_url->set_sensitive(editable);
}

void LxSpritecollabBrowserPage::on_sc_external_clicked() {
    if (spritebrowser_url) open_in_browser(*spritebrowser_url, this);
}

void LxSpritecollabBrowserPage::on_sc_help_clicked() {
    open_in_browser(std::string(HELP_BASE_URL) + "/index.php/Lanternox:UI-Link/lanternox-spritecollab-browser", this);
}

}  // namespace lanternox::spritecollab
