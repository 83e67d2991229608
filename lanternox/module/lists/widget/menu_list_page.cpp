/*
 * Shows one of the game's fixed menus at a time in an editable list and writes each edit straight
 * back. The constructor fills the menu and language combo boxes while loading is set, connects the
 * cell renderers, then calls on_lang_changed once; that call records the locale and calls refresh.
 * refresh rebuilds list_store from module.get_menu for the menu chosen in cb_menu, looking up each
 * id's text in the current language. An id, action or string edit changes its cell or string, then
 * write_menu hands the whole menu, rebuilt from the store, to module.set_menu, and refresh reloads
 * the list.
 */
#include "lanternox/module/lists/widget/menu_list_page.h"

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/liststore.h>

#include <exception>
#include <algorithm>
#include <stdexcept>

#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/core/ui/page_construction.h"
#include "lanternox/module/lists/widget/store_rows.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/hardcoded/hardcoded_menus.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/str/str.h"
#include "lanternox_files/str/str_handler.h"

namespace lanternox::lists {

using lanternox_files::_;
using lanternox_files::MenuEntry;
using lanternox_files::MenuType;

namespace {

// Column indices of list_store, in the order refresh appends them: the name id and its text, the
// description id and its text, then the action code.
constexpr int MENU_COL_NAME_ID = 0;
constexpr int MENU_COL_NAME = 1;
constexpr int MENU_COL_DESCRIPTION_ID = 2;
constexpr int MENU_COL_DESCRIPTION = 3;
constexpr int MENU_COL_ACTION = 4;

}  // namespace

// The template is built on the first call and reused by later ones; built_or_thrown returns the
// page or throws what the constructor stored in construction_error.
LxListsMenuListPage* LxListsMenuListPage::create(ListsModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/lists/menu_list.ui");
    return built_or_thrown(page_template.instantiate<LxListsMenuListPage>(module, item_data));
}

LxListsMenuListPage::LxListsMenuListPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                         ListsModule& module_, const ItemData&)
    : Gtk::Box(cobject), module(module_) {
    // Every exception is kept in construction_error rather than leaving the constructor, so the
    // widget made from the template is complete before create() throws.
    try {
        menu_store = builder_get_assert<Gtk::ListStore>(builder, "menu_store");
        lang_store = builder_get_assert<Gtk::ListStore>(builder, "lang_store");
        list_store = builder_get_assert<Gtk::ListStore>(builder, "list_store");
        cb_menu = builder_get_assert<Gtk::ComboBox>(builder, "cb_menu");
        cb_lang = builder_get_assert<Gtk::ComboBox>(builder, "cb_lang");

        loading = true;
        {
            // Done clears loading when the block ends, whether it ends normally or by an
            // exception.
            struct Done {
                bool& flag;
                ~Done() { flag = false; }
            } done{loading};
            // Byte order, whatever the locale's collation says.
            std::vector<MenuType> menus = MenuType::members();
            std::sort(menus.begin(), menus.end(),
                      [](const MenuType& a, const MenuType& b) { return a.menu_name < b.menu_name; });
            // Column 0 holds the menu's value, which active_menu reads back; column 1 holds the
            // name shown in the box.
            for (const MenuType& menu : menus) append_values(menu_store, {int_value(menu.value), text_value(menu.menu_name)});
            // Chooses the first row after sorting, the menu whose name comes first in byte order.
            cb_menu->set_active(0);
            for (const auto& language : module.get_project().get_string_provider()->get_languages()) {
                // Column 0 holds the locale that on_lang_changed stores in current_language.
                append_values(lang_store, {text_value(language.locale), text_value(language.name_localized)});
            }
            cb_lang->set_active(0);
        }

        cb_menu->signal_changed().connect([this] {
            // While loading is set, a menu change rebuilds nothing.
            if (!loading) refresh();
        });
        cb_lang->signal_changed().connect([this] { on_lang_changed(); });
        // The overflow type of each wrapper matches the parse in on_id_edited: u16 for both string
        // ids, i32 for the action code.
        builder_require<Gtk::CellRendererText>(builder, "id_name")->signal_edited().connect(catch_overflow<u16>(
            [this](const Glib::ustring& path, const Glib::ustring& text) { on_id_edited(MENU_COL_NAME_ID, false, path, text); }));
        builder_require<Gtk::CellRendererText>(builder, "id_description")
            ->signal_edited()
            .connect(catch_overflow<u16>([this](const Glib::ustring& path, const Glib::ustring& text) {
                on_id_edited(MENU_COL_DESCRIPTION_ID, false, path, text);
            }));
        builder_require<Gtk::CellRendererText>(builder, "action")->signal_edited().connect(catch_overflow<i32>(
            [this](const Glib::ustring& path, const Glib::ustring& text) { on_id_edited(MENU_COL_ACTION, true, path, text); }));
        builder_require<Gtk::CellRendererText>(builder, "string_name")
            ->signal_edited()
            .connect([this](const Glib::ustring& path, const Glib::ustring& text) {
                // A text edit is applied to the string named by the row's id column; the text
                // column itself is refilled by refresh.
                on_string_edited(MENU_COL_NAME_ID, path, text);
            });
        builder_require<Gtk::CellRendererText>(builder, "string_description")
            ->signal_edited()
            .connect([this](const Glib::ustring& path, const Glib::ustring& text) {
                on_string_edited(MENU_COL_DESCRIPTION_ID, path, text);
            });
        auto* btn_help = builder_get_assert<Gtk::Button>(builder, "btn_help");
        btn_help->signal_clicked().connect([this] { on_btn_help_clicked(); });

        // The language change once: takes the first language and shows the first menu.
        on_lang_changed();
    } catch (...) {
        construction_error = std::current_exception();
    }
}

// Returns while loading is set or when no language is chosen. Otherwise current_language is set
// from the locale in column 0, and text_of and on_string_edited use it to choose the string model.
void LxListsMenuListPage::on_lang_changed() {
    if (loading) return;
    const auto active = cb_lang->get_active();
    if (!active) return;
    Glib::ustring locale;
    active->get_value(0, locale);
    current_language = locale.raw();
    refresh();
}

int LxListsMenuListPage::active_menu() const {
    const auto active = cb_menu->get_active();
    // refresh and write_menu both call this, so with no menu chosen they throw before anything is
    // read or written.
    if (!active) throw std::logic_error("No menu is chosen.");
    int id = 0;
    active->get_value(0, id);
    return id;
}

// Ids count from 1: id 1 is strings[0], and with 500 strings id 500 is the last one while id 501
// gives empty text.
std::string LxListsMenuListPage::text_of(int id) {
    if (id <= 0) return {};
    const auto strings = module.get_project().get_string_provider()->get_model(current_language);
    if (static_cast<size_t>(id) > strings->strings.size()) return {};
    return strings->strings[static_cast<size_t>(id) - 1];
}

// Rebuilds every row, so the text columns follow the ids: a string changed through one row shows
// in every row with the same id.
void LxListsMenuListPage::refresh() {
    list_store->clear();
    for (const MenuEntry& entry : module.get_menu(active_menu())) {
        append_values(list_store, {int_value(entry.name_id), text_value(text_of(entry.name_id)),
                                   int_value(entry.description_id), text_value(text_of(entry.description_id)),
                                   int_value(entry.action)});
    }
}

// Builds the whole menu from the store in row order and replaces the stored menu with it, so the
// entry order is the order of the rows.
void LxListsMenuListPage::write_menu() {
    std::vector<MenuEntry> entries;
    for (const auto& row : list_store->children()) {
        int name_id = 0;
        int description_id = 0;
        int action = 0;
        row.get_value(MENU_COL_NAME_ID, name_id);
        row.get_value(MENU_COL_DESCRIPTION_ID, description_id);
        row.get_value(MENU_COL_ACTION, action);
        entries.push_back({u16::plain(name_id), u16::plain(description_id), action});
    }
    module.set_menu(active_menu(), entries);
}

// Parses the text as i32 for the action or as u16 for an id. Text that does not parse changes
// neither the row nor the binary; otherwise the cell is set, the menu is written, and refresh
// reloads the texts for the new id.
void LxListsMenuListPage::on_id_edited(int column, bool is_action, const Glib::ustring& path,
                                       const Glib::ustring& text) {
    int value = 0;
    if (is_action) {
        const auto parsed = i32::from_text(text.raw());
        if (!parsed) return;
        value = *parsed;
    } else {
        const auto parsed = u16::from_text(text.raw());
        if (!parsed) return;
        value = *parsed;
    }
    Gtk::TreeModel::iterator iter = list_store->get_iter(path);
    // A path that no longer names a row gives an invalid iterator, and the edit is dropped.
    if (!iter) return;
    iter->set_value(column, value);
    write_menu();
    refresh();
}

void LxListsMenuListPage::on_string_edited(int id_column, const Glib::ustring& path, const Glib::ustring& text) {
    Gtk::TreeModel::iterator iter = list_store->get_iter(path);
    if (!iter) return;
    int id = 0;
    iter->get_value(id_column, id);
    const auto strings = module.get_project().get_string_provider()->get_model(current_language);
    // Id 0 names no string; an id past the end of the file has no string to change either.
    if (id <= 0 || static_cast<size_t>(id) > strings->strings.size()) return;
    try {
        // Throws when the text cannot be stored in the ROM's string encoding; the error is shown,
        // and neither the string nor the menu changes.
        lanternox_files::require_storable(text.raw(), module.get_project().load_rom_data()->string_encoding);
    } catch (const std::exception&) {
        display_failure(std::current_exception(), _("Error editing the string."));
        return;
    }
    // The index is id − 1 because ids count from 1; the range was checked above, so id 1 changes
    // strings[0].
    strings->strings[static_cast<size_t>(id) - 1] = text.raw();
    write_menu();
    // refresh shows the new text in every row of this menu that uses the same id.
    refresh();
    module.mark_string_as_modified();
}

// Shows a modal information dialog with the editing rules and waits in run() until it is closed.
void LxListsMenuListPage::on_btn_help_clicked() {
    LanternoxMessageDialog help(
        main_window_or_null(), Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT, Gtk::MESSAGE_INFO,
        Gtk::BUTTONS_OK,
        _("Menus are hardcoded so you can't add any option, but you can edit a few things.\nHowever, there are some "
          "rules: \n - Only the Game Main & Sub menus can have descriptions. \n - The action code tells the game what "
          "to do when selecting this menu. \nThe meaning of the code values depends on the menu. \nIt is also used to "
          "determine if a menu should be disabled (or hidden in the main menu).\n - The end of the menu is detected "
          "by the game with an entry in which the Name ID is set to 0. \nAlso, the action code of that entry is used "
          "when pressing the B button (if the game allows it for this menu). \n - Editing a string with a specific ID "
          "will result of all strings using that ID to be changed."));
    help.run();
}

}  // namespace lanternox::lists
