#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gdk/gdk.h>
#include <glibmm/refptr.h>
#include <gtkmm/dialog.h>
#include <sigc++/connection.h>

#include "lanternox_files/tiled_image/tiled_image.h"

namespace Gtk {
class Box;
class Builder;
class Notebook;
class Window;
}  // namespace Gtk

namespace lanternox::tiled_img {

// A colour channel of the toolkit (0 to 1) as a palette value: channel x 255, truncated. The
// colour editor works in HSV, so a colour it hands back unchanged may lie a hair below k / 255;
// such floating error is removed before truncating, so that unchanged colours keep their values.
uint8_t palette_channel_value(double channel);

// Edits named palettes, one notebook tab of colour buttons each. Palettes may be added (copies)
// and removed when the caller allows it, and their colours made unique.
class LxPaletteEditorDialog : public Gtk::Dialog {
public:
    // Tab names and their palettes, in tab order.
    using NamedPalettes = std::vector<std::pair<std::string, lanternox_files::Palette>>;

    static const char* class_name() { return "LxPaletteEditorDialog"; }
    // Loads widget/tiled_img/palette_editor.ui; the caller owns the dialog. With `disable_color0`
    // colour 0 (transparency) of every palette cannot be edited.
    static std::unique_ptr<LxPaletteEditorDialog> create(Gtk::Window* parent_window, const NamedPalettes& palettes,
                                                         bool disable_color0 = true,
                                                         bool allow_adding_removing = false,
                                                         bool show_make_unique_button = true);
    LxPaletteEditorDialog(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                          Gtk::Window* parent_window, const NamedPalettes& palettes, bool disable_color0,
                          bool allow_adding_removing, bool show_make_unique_button);
    ~LxPaletteEditorDialog() override;

    // Runs the dialog modally and hides it. The palettes in tab order on OK, otherwise nothing.
    std::optional<std::vector<lanternox_files::Palette>> show_dialog();

    const std::vector<lanternox_files::Palette>& get_palettes() const { return palettes; }
    const std::vector<std::string>& get_tab_keys() const { return tab_keys; }
    Gtk::Notebook& get_notebook() { return *notebook; }

    // Colour `color` of the current page's palette, from toolkit channels.
    void set_color(size_t color, double red, double green, double blue);
    // A copy of the current palette as a new tab "*", before the current one or after it; it
    // becomes current.
    void add_palette(bool before_current);
    void remove_palette();
    void make_colors_unique();

private:
    void build_page(size_t page);
    void on_notebook_switch_page(Gtk::Widget* page, guint page_number);
    bool on_notebook_scroll_event(GdkEventScroll* event);
    void on_make_unique_info_button_clicked();
    bool on_palette_add_button_release_event(GdkEventButton* event);
    size_t current_page() const;

    std::vector<lanternox_files::Palette> palettes;
    std::vector<std::string> tab_keys;
    std::vector<Gtk::Box*> page_boxes;
    bool disable_color0;
    bool allow_adding_removing;
    bool show_make_unique_button;

    sigc::connection switch_page_connection;
    Gtk::Notebook* notebook = nullptr;
    Gtk::Box* make_unique_box = nullptr;
    Gtk::Box* add_remove_btns = nullptr;
};

}  // namespace lanternox::tiled_img
