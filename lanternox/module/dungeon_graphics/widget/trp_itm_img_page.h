#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <cairomm/refptr.h>
#include <cairomm/surface.h>
#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"
#include "lanternox/module/dungeon_graphics/widget/whole_page.h"
#include "lanternox_files/dungeon_bin/img_type.h"

namespace Gtk {
class Builder;
class Button;
class Dialog;
class DrawingArea;
class Label;
class SpinButton;
class Stack;
class Switch;
}  // namespace Gtk

namespace lanternox_files {
class ImgIcons;
}

namespace lanternox::dungeon_graphics {

class DungeonGraphicsModule;

// What the icon page asks of the user; tests answer instead.
class TrpItmImgInteraction {
public:
    virtual ~TrpItmImgInteraction() = default;
    virtual void show_export_info(const std::string& text, const std::string& title);
    // The file to save the shown icon to; nothing when cancelled.
    virtual std::optional<std::string> choose_export_file(const std::string& title);
    // The PNG to import; nothing when cancelled.
    virtual std::optional<std::string> choose_import_file(const std::string& title);
    // Attaches the dialog to the main window, runs it and hides it; the response.
    virtual int run(Gtk::Dialog& dialog);
    virtual void show_error(std::exception_ptr error, const std::string& text, const std::string& title);
};

// The view of the trap or item icons: one entry drawn with one palette, four times enlarged, the
// export of the shown icon and the import of a PNG into it or as a new entry.
class LxDungeonGraphicsTrpItmImgPage : public Gtk::Box, public WholePage {
public:
    static const char* class_name() { return "LxDungeonGraphicsTrpItmImgPage"; }
    static constexpr int IMAGE_ZOOM = 4;

    // Loads widget/dungeon_graphics/trp_itm_img.ui; the caller owns the page. The item data is the
    // ImgType (TRP or ITM).
    static LxDungeonGraphicsTrpItmImgPage* create(DungeonGraphicsModule& module, const ItemData& item_data);
    LxDungeonGraphicsTrpItmImgPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                   DungeonGraphicsModule& module, const ItemData& item_data);
    ~LxDungeonGraphicsTrpItmImgPage() override;

    // Exports the shown icon; the button is insensitive while the shown entry is empty.
    void on_export_clicked();
    void on_import_clicked();
    void set_interaction(std::unique_ptr<TrpItmImgInteraction> interaction_) { interaction = std::move(interaction_); }

    // The entry and palette shown; nothing while the container has none.
    std::optional<size_t> shown_entry() const { return image_idx; }
    std::optional<size_t> shown_palette() const { return palette_idx; }
    bool shows_empty_label() const;
    std::shared_ptr<lanternox_files::ImgIcons> icons() const { return img; }
    const Cairo::RefPtr<Cairo::ImageSurface>& shown_surface() const { return surface; }
    Gtk::SpinButton& entry_spin() { return *entry_id; }
    Gtk::SpinButton& palette_spin() { return *palette_id; }
    Gtk::Label& name_label() { return *icons_name; }
    Gtk::Dialog& import_dialog() { return *dialog_import; }
    Gtk::Switch& import_palette_switch() { return *import_palette; }
    Gtk::Switch& import_new_switch() { return *import_new; }
    Gtk::Button& export_action() { return *export_button; }

private:
    void init_sprites(size_t entry, size_t palette);
    void switch_entry();
    // Reads a spin button's text as a number within 0 .. count - 1 and writes it back.
    std::optional<size_t> clamped(Gtk::SpinButton& spin, size_t count);
    void on_number_changed(Gtk::SpinButton& spin);
    bool draw_icon(const Cairo::RefPtr<Cairo::Context>& ctx);

    DungeonGraphicsModule& module;
    lanternox_files::ImgType img_type;
    std::shared_ptr<lanternox_files::ImgIcons> img;
    std::optional<size_t> image_idx;
    std::optional<size_t> palette_idx;
    Cairo::RefPtr<Cairo::ImageSurface> surface;
    std::unique_ptr<TrpItmImgInteraction> interaction;
    bool updating = false;

    Gtk::Label* icons_name = nullptr;
    Gtk::SpinButton* entry_id = nullptr;
    Gtk::SpinButton* palette_id = nullptr;
    Gtk::Stack* icon_stack = nullptr;
    Gtk::DrawingArea* icon_draw = nullptr;
    Gtk::Dialog* dialog_import = nullptr;
    Gtk::Switch* import_palette = nullptr;
    Gtk::Switch* import_new = nullptr;
    Gtk::Button* export_button = nullptr;
};

}  // namespace lanternox::dungeon_graphics
