#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <cairomm/refptr.h>
#include <cairomm/surface.h>
#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/box.h>

#include "image/image.h"
#include "lanternox/core/types/item_data.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"

namespace Gtk {
class Builder;
class CheckButton;
class ComboBox;
class Dialog;
class DrawingArea;
class FileChooserButton;
class InfoBar;
class Label;
class ListStore;
class SpinButton;
class Stack;
class TreeView;
class Window;
}  // namespace Gtk

namespace lanternox_files {
class Wte;
class Wtu;
struct WteImageType;
}  // namespace lanternox_files

namespace lanternox::misc_graphics {

class MiscGraphicsModule;
class WteOpenDescription;

// One texture on its canvas in a chosen palette variant, with its sizes and image type, and,
// when it has a same-stem rectangle table, that table as an editable list whose selected
// rectangles are outlined on the canvas. Exchanged with a PNG of a chosen image type.
class LxMiscGraphicsWteWtuPage : public Gtk::Box, public dungeon_graphics::WholePage {
public:
    static const char* class_name() { return "LxMiscGraphicsWteWtuPage"; }
    // Loads widget/misc_graphics/wte_wtu.ui; the caller owns the page.
    static LxMiscGraphicsWteWtuPage* create(MiscGraphicsModule& module, const ItemData& item_data);
    LxMiscGraphicsWteWtuPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                             MiscGraphicsModule& module, const ItemData& item_data);
    ~LxMiscGraphicsWteWtuPage() override;

    Gtk::SpinButton& variant_field() { return *wte_palette_variant; }
    Gtk::Label& canvas_size_label() { return *lbl_canvas_size; }
    Gtk::Label& image_type_label() { return *lbl_image_type; }
    Gtk::InfoBar& palette_only_bar() { return *info_palette_only; }
    Gtk::InfoBar& image_only_bar() { return *info_image_only; }
    Gtk::Stack& table_stack() { return *wtu_stack; }
    Gtk::TreeView& table_list() { return *wtu_tree; }
    Gtk::DrawingArea& canvas_area() { return *draw; }
    Gtk::Dialog& import_dialog() { return *dialog_import_settings; }
    Gtk::ComboBox& import_type_field() { return *image_type_setting; }
    Gtk::CheckButton& discard_palette_field() { return *chk_discard_palette; }
    const Cairo::RefPtr<Cairo::ImageSurface>& shown_surface() const { return surface; }
    // The rectangles of the selected rows, in list order: x, y, width, height in canvas pixels.
    std::vector<std::array<int, 4>> outline_rectangles() const;

    // What editing cell `column` (0 x, 1 y, 2 width, 3 height) of row `path` does: text that is
    // no whole number is dropped, a number outside 0..65535 shows the range box (after the
    // handler returned) and is dropped too.
    void edit_cell(const std::string& path, int column, const std::string& text);
    void add_entry();
    // Removes the selected rows (none: nothing goes, the table is still written back).
    void remove_selected();
    // Saves the canvas in the shown variant, or the palette of a texture without image data.
    void export_to(const std::string& file_name);
    // What OK in the import dialog does with the chosen file and settings.
    void import_from(const std::filesystem::path& file_name, const lanternox_files::WteImageType& type,
                     bool discard_palette);
    // Renders the canvas in the variant of the field and redraws.
    void render();

private:
    void show_texture_info();
    void on_variant_changed();
    void regenerate_table();
    bool on_draw_area_draw(const Cairo::RefPtr<Cairo::Context>& context);
    void on_import_clicked();
    void on_export_clicked();
    void after_import();
    Gtk::Window* parent_window();

    MiscGraphicsModule& module;
    std::shared_ptr<WteOpenDescription> description;
    std::shared_ptr<lanternox_files::Wte> wte;
    std::shared_ptr<lanternox_files::Wtu> wtu;
    Cairo::RefPtr<Cairo::ImageSurface> surface;
    std::array<std::function<void(const Glib::ustring&, const Glib::ustring&)>, 4> cell_handlers;
    bool loading = false;

    Gtk::SpinButton* wte_palette_variant = nullptr;
    Gtk::Label* lbl_canvas_size = nullptr;
    Gtk::Label* lbl_image_type = nullptr;
    Gtk::InfoBar* info_palette_only = nullptr;
    Gtk::InfoBar* info_image_only = nullptr;
    Gtk::Stack* wtu_stack = nullptr;
    Gtk::TreeView* wtu_tree = nullptr;
    Glib::RefPtr<Gtk::ListStore> wtu_store;
    Gtk::DrawingArea* draw = nullptr;
    Gtk::Dialog* dialog_import_settings = nullptr;
    Gtk::FileChooserButton* image_path_setting = nullptr;
    Gtk::ComboBox* image_type_setting = nullptr;
    Glib::RefPtr<Gtk::ListStore> image_type_store;
    Gtk::CheckButton* chk_discard_palette = nullptr;
};

}  // namespace lanternox::misc_graphics
