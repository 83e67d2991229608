#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <cairomm/refptr.h>
#include <cairomm/surface.h>
#include <glibmm/refptr.h>
#include <gtkmm/box.h>
#include <gtkmm/treemodelcolumn.h>

#include "image/image.h"
#include "lanternox/core/types/item_data.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"

namespace Gtk {
class Builder;
class ComboBox;
class Dialog;
class DrawingArea;
class ListStore;
class SpinButton;
class TreeView;
class Window;
}  // namespace Gtk

namespace lanternox_files {
class AbstractFont;
class FontEntry;
struct FontXml;
}  // namespace lanternox_files

namespace lanternox::misc_graphics {

class FontOpenDescription;
class MiscGraphicsModule;

// Reads a font folder as the font page exports it: "char_tables.xml" and, for each table id
// 0..255, "table-{id}.png" when the folder has it. Throws for a missing or malformed XML file or
// an image that does not open.
lanternox_files::FontXml read_font_folder(const std::filesystem::path& folder);

// One character-table font: the chosen table enlarged twice, its characters as an editable list
// (one column per property of the font kind), markers over the selected characters' glyphs, and
// the exchange with a folder of "char_tables.xml" and "table-{id}.png" files.
class LxMiscGraphicsFontPage : public Gtk::Box, public dungeon_graphics::WholePage {
public:
    static const char* class_name() { return "LxMiscGraphicsFontPage"; }
    static LxMiscGraphicsFontPage* create(MiscGraphicsModule& module, const ItemData& item_data);
    LxMiscGraphicsFontPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                           MiscGraphicsModule& module, const ItemData& item_data);
    ~LxMiscGraphicsFontPage() override;

    Gtk::ComboBox& table_select() { return *cb_table_select; }
    Gtk::TreeView& entry_list() { return *entry_tree; }
    Gtk::SpinButton& char_field() { return *entry_char_id; }
    Gtk::Dialog& choose_char_dialog() { return *dialog_choose_char; }
    const Cairo::RefPtr<Cairo::ImageSurface>& shown_surface() const { return surface; }
    // The rectangles the drawing marks: x, y, width, height in drawing coordinates.
    std::vector<std::array<double, 4>> marker_rectangles() const;

    void export_to(const std::filesystem::path& folder);
    void import_from(const std::filesystem::path& folder);
    // What OK in the character dialog does with the chosen code.
    void add_character(int64_t code);
    void remove_selected();
    // What editing a cell does: text that is no whole number is dropped; a number outside the
    // property's range shows the range box and changes nothing.
    void edit_cell(const std::string& path, size_t column, const std::string& text);

private:
    // Stores a typed property value; OverflowError for a number outside the property's range.
    void set_cell(const std::string& path, size_t column, const std::string& text);
    void refresh_tables();
    void show_table();
    bool on_draw_area_draw(const Cairo::RefPtr<Cairo::Context>& context);
    void on_add_clicked();
    void on_import_clicked();
    void on_export_clicked();
    Gtk::Window* parent_window();
    int selected_table() const;

    MiscGraphicsModule& module;
    std::shared_ptr<FontOpenDescription> description;
    std::shared_ptr<lanternox_files::AbstractFont> font;
    std::map<uint8_t, lximage::Image> tables;
    std::vector<std::string> entry_properties;
    std::vector<std::shared_ptr<lanternox_files::FontEntry>> entries;
    Gtk::TreeModelColumnRecord entry_columns;
    std::vector<Gtk::TreeModelColumn<Glib::ustring>> property_columns;
    std::vector<std::function<void(const std::string&, const std::string&)>> cell_handlers;
    Glib::RefPtr<Gtk::ListStore> entry_store;
    Glib::RefPtr<Gtk::ListStore> table_store;
    Cairo::RefPtr<Cairo::ImageSurface> surface;
    bool loading = false;

    Gtk::ComboBox* cb_table_select = nullptr;
    Gtk::TreeView* entry_tree = nullptr;
    Gtk::DrawingArea* draw = nullptr;
    Gtk::Dialog* dialog_choose_char = nullptr;
    Gtk::SpinButton* entry_char_id = nullptr;
};

}  // namespace lanternox::misc_graphics
