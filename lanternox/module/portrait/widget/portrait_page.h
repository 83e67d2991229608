#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <cairomm/context.h>
#include <cairomm/refptr.h>
#include <glibmm/refptr.h>
#include <gtkmm/box.h>

namespace Gtk {
class Builder;
class DrawingArea;
class Grid;
class Label;
class Menu;
class Window;
}  // namespace Gtk

namespace lanternox_files {
class Kao;
}

namespace lanternox::portrait {

class PortraitModule;
class PortraitProvider;

// The editor of every portrait slot of one portrait index: each slot drawn at twice its size with
// its name and a delete button; imports and exports as separate PNGs or as one sheet.
class LxPortraitPortraitPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxPortraitPortraitPage"; }
    // Loads widget/portrait/portrait.ui; the caller owns the page.
    static LxPortraitPortraitPage* create(PortraitModule& module, int64_t item_data,
                                          std::function<void()> mark_as_modified_cb);
    LxPortraitPortraitPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, PortraitModule& module,
                           int64_t item_data, std::function<void()> mark_as_modified_cb);
    ~LxPortraitPortraitPage() override;

    int64_t get_item_data() const { return item_data; }
    Gtk::DrawingArea& drawing_area(int slot) { return *portrait_draws.at(static_cast<size_t>(slot)); }
    Gtk::Label& label(int slot) { return *portrait_labels.at(static_cast<size_t>(slot)); }

    // What the choosers lead to once a folder or file was chosen. The exports show a failed
    // write to the user and return false.
    // Writes "<item_data + 1>_<slot>.png" for every filled slot.
    bool export_separate_to(const std::filesystem::path& folder);
    // Takes "<item_data + 1>_<digits>.png..." files (any case, slot 0 to 39) from the folder.
    void import_separate_from(const std::filesystem::path& folder);
    // Adds ".png" when the name lacks it.
    bool export_sheet_to(const std::string& file_name);
    void import_sheet_from(const std::filesystem::path& file_name);

    // Drops the provider's cache and redraws every slot.
    void re_render();
    // The delete button of the slot whose label this is.
    void on_delete_clicked(Gtk::Label& label);

private:
    void build_slot_cell(Gtk::Grid& grid, int slot);
    bool draw_slot(int slot, const Cairo::RefPtr<Cairo::Context>& context);
    void on_self_destroy();
    void on_button_import_clicked();
    void on_export_clicked();
    void on_separate_import_activate();
    void on_spritebot_import_activate();
    void on_separate_export_activate();
    void on_spritebot_export_activate();
    void on_spritecollab_browser_clicked();
    Gtk::Window* parent_window();
    void changed();

    PortraitModule& module;
    int64_t item_data;
    std::function<void()> mark_as_modified_cb;
    PortraitProvider& provider;
    std::shared_ptr<lanternox_files::Kao> kao;
    // Lets redraws queued by load callbacks see whether the page still exists.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    std::array<Gtk::DrawingArea*, 40> portrait_draws{};
    std::array<Gtk::Label*, 40> portrait_labels{};
    // Top-levels of the template: the page destroys them with itself.
    Gtk::Menu* import_menu = nullptr;
    Gtk::Menu* export_menu = nullptr;
};

}  // namespace lanternox::portrait
