#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <cairomm/refptr.h>
#include <cairomm/surface.h>
#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"

namespace Gtk {
class Builder;
class Dialog;
class DrawingArea;
class SpinButton;
class Stack;
class Widget;
class Window;
}  // namespace Gtk

namespace lanternox_files {
class GraphicFont;
}

namespace lanternox::misc_graphics {

class FontOpenDescription;
class MiscGraphicsModule;

// The file name of graphic font entry `index` in an export folder: four digits and ".png".
std::string graphic_font_file_name(size_t index);

// One graphic font: the chosen entry enlarged four times (or a label for an empty entry), and
// the exchange with a folder of "0000.png" ... files.
class LxMiscGraphicsGraphicFontPage : public Gtk::Box, public dungeon_graphics::WholePage {
public:
    static const char* class_name() { return "LxMiscGraphicsGraphicFontPage"; }
    static LxMiscGraphicsGraphicFontPage* create(MiscGraphicsModule& module, const ItemData& item_data);
    LxMiscGraphicsGraphicFontPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                  MiscGraphicsModule& module, const ItemData& item_data);
    ~LxMiscGraphicsGraphicFontPage() override;

    Gtk::SpinButton& entry_field() { return *entry_id; }
    Gtk::SpinButton& count_field() { return *nb_entries_import; }
    Gtk::Dialog& import_dialog() { return *dialog_import; }
    Gtk::Stack& stack() { return *entry_stack; }
    const Cairo::RefPtr<Cairo::ImageSurface>& shown_surface() const { return surface; }

    void export_to(const std::filesystem::path& folder);
    // Takes entries 0 to count - 1 from the folder, empty where a file is missing.
    void import_from(const std::filesystem::path& folder, size_t count);
    // Entry 0, with the entry field's range set to the font's entries.
    void reset();

private:
    void show_entry();
    bool on_draw_area_draw(const Cairo::RefPtr<Cairo::Context>& context);
    void on_import_clicked();
    void on_export_clicked();
    Gtk::Window* parent_window();

    MiscGraphicsModule& module;
    std::shared_ptr<FontOpenDescription> description;
    std::shared_ptr<lanternox_files::GraphicFont> font;
    Cairo::RefPtr<Cairo::ImageSurface> surface;

    Gtk::SpinButton* entry_id = nullptr;
    Gtk::Stack* entry_stack = nullptr;
    Gtk::Widget* entry_viewer = nullptr;
    Gtk::Widget* no_entry_label = nullptr;
    Gtk::DrawingArea* draw = nullptr;
    Gtk::Dialog* dialog_import = nullptr;
    Gtk::SpinButton* nb_entries_import = nullptr;
};

}  // namespace lanternox::misc_graphics
