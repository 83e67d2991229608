#pragma once

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/box.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treemodelfilter.h>

#include "lanternox/core/discord/presence_fields.h"
#include "lanternox/core/types/item_data.h"
#include "lanternox_files/static_data/pmd2_string_block.h"

namespace Gtk {
class Builder;
class Button;
class Label;
class SearchEntry;
class TreeView;
}  // namespace Gtk

namespace lanternox_files {
class Str;
class StringCodec;
}  // namespace lanternox_files

namespace lanternox {
class CellRendererTextView;
}

namespace lanternox::strings {

class StringsModule;

// Every string of one language's string file: narrowed by block and by a search text, edited in
// place (Shift, Ctrl or Alt with Return adds a line break), and exchanged whole with a CSV file.
class LxStringsStringsPage : public Gtk::Box, public PresenceFields {
public:
    static const char* class_name() { return "LxStringsStringsPage"; }
    // Loads widget/strings/strings.ui; the caller owns the page. `item_data` holds a LanguageItem.
    static LxStringsStringsPage* create(StringsModule& module, const ItemData& item_data);
    LxStringsStringsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, StringsModule& module,
                         const ItemData& item_data);
    ~LxStringsStringsPage() override;

    const std::string& get_langname() const { return langname; }
    std::optional<std::string> presence_text(std::string_view field) const override;

    // What the import command does once a file was chosen: replaces every string by the file's and
    // has the view built again; a refused file shows the error box and changes nothing.
    void import_from(const std::filesystem::path& file_name);
    // What the export command does once a file was chosen: writes every string, adding ".csv" when
    // the name lacks it.
    void export_to(const std::string& file_name);

    // Rows of the string store; the string view shows them through the filter.
    struct StringColumns : Gtk::TreeModelColumnRecord {
        StringColumns() {
            add(number);
            add(text);
            add(editable);
        }
        Gtk::TreeModelColumn<int> number;  // index + 1
        Gtk::TreeModelColumn<Glib::ustring> text;
        Gtk::TreeModelColumn<bool> editable;
    };
    struct CategoryColumns : Gtk::TreeModelColumnRecord {
        CategoryColumns() {
            add(label);
            add(block);
        }
        Gtk::TreeModelColumn<Glib::ustring> label;
        Gtk::TreeModelColumn<int> block;  // index into the categories, -1 for "(All)"
    };
    static const StringColumns& string_columns();
    static const CategoryColumns& category_columns();

    // A failure of the constructor, thrown by create() once the page is whole.
    std::exception_ptr construction_error;

private:
    void fill_categories();
    void fill_strings();
    void refilter();
    bool is_row_visible(const Gtk::TreeModel::const_iterator& row) const;

    void on_cr_category_changed();
    void on_search_search_changed();
    void on_btn_import_clicked();
    void on_btn_export_clicked();
    void on_string_renderer_edited(const Glib::ustring& path, const Glib::ustring& new_text);

    Gtk::Window* parent_window();

    StringsModule& module;
    std::string langname;
    std::string filename;
    std::shared_ptr<lanternox_files::Str> str;
    const lanternox_files::StringCodec* codec = nullptr;
    std::vector<lanternox_files::Pmd2StringBlock> categories;
    std::optional<lanternox_files::Pmd2StringBlock> active_category;
    std::string search_text;  // lower case
    // The lower-case form of every string, so a search keystroke does not fold every text again.
    std::vector<std::string> lowered;
    bool suppress_signals = true;

    Gtk::Label* lang_name = nullptr;
    Gtk::TreeView* category_tree = nullptr;
    Gtk::SearchEntry* search = nullptr;
    Gtk::TreeView* string_tree = nullptr;
    Gtk::Button* btn_import = nullptr;
    Gtk::Button* btn_export = nullptr;
    Glib::RefPtr<Gtk::ListStore> category_store;
    Glib::RefPtr<Gtk::ListStore> string_store;
    Glib::RefPtr<Gtk::TreeModelFilter> string_filter;
};

}  // namespace lanternox::strings
