#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <cairomm/context.h>
#include <cairomm/refptr.h>
#include <cairomm/surface.h>
#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"

namespace Gtk {
class Builder;
class DrawingArea;
class Button;
class Entry;
class Label;
class TextView;
}  // namespace Gtk

namespace lanternox_files {
class IconBanner;
}

namespace lanternox {
class RomProject;
}  // namespace lanternox

namespace lanternox::rom {

class RomModule;

// The ROM properties page: file name, header title and game code, the banner icon and the six
// banner titles. Every change goes straight into the header or the banner model; the file is
// written by the next save.
class LxRomMainPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxRomMainPage"; }
    // Loads widget/rom/main.ui; the caller owns the page.
    static LxRomMainPage* create(RomModule& module, const ItemData& item_data);
    LxRomMainPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, RomModule& module,
                  const ItemData& item_data);

    // What the icon buttons do once a file was chosen. The file name gets ".png" when it has no
    // such extension; a failing export shows the error box.
    void export_icon_to(const std::string& file_name);
    // A failing import shows the error box and changes nothing; a successful one redraws the icon
    // and marks the ROM modified.
    void import_icon_from(const std::filesystem::path& file_name);

private:
    bool on_draw_icon_draw(const Cairo::RefPtr<Cairo::Context>& context);
    void on_export_icon_clicked();
    void on_import_icon_clicked();
    void on_name_changed();
    void on_id_code_changed();
    void on_title_japanese_changed();
    void on_title_english_changed();
    void on_title_french_changed();
    void on_title_german_changed();
    void on_title_italian_changed();
    void on_title_spanish_changed();

    void rebuild_icon_surface();
    void store_title(Gtk::TextView* view, std::string& title);
    // A refused header value: the entry shows the stored one again, with the reason on an icon.
    void show_header_error(Gtk::Entry* entry, const std::string& stored, const std::string& message);
    // The static data is chosen by the game code, so a code without an edition makes the ROM
    // unopenable: asks whether to store `code` anyway.
    bool confirm_unknown_game_code(const std::string& code);
    bool is_known_game_code(const std::string& code);

    RomModule& module;
    ItemData item_data;
    bool loading = true;
    bool reverting = false;
    // Set while the game code entry is put back after the user kept the stored code: no edit.
    bool restoring_id_code = false;
    std::optional<std::vector<std::string>> known_game_codes;  // read when first needed
    RomProject& project;
    lanternox_files::IconBanner& icon_banner;
    Cairo::RefPtr<Cairo::ImageSurface> icon_surface;

    Gtk::Label* file_name = nullptr;
    Gtk::DrawingArea* draw_icon = nullptr;
    Gtk::Button* export_icon = nullptr;
    Gtk::Button* import_icon = nullptr;
    Gtk::Entry* name = nullptr;
    Gtk::Entry* id_code = nullptr;
    Gtk::TextView* title_japanese = nullptr;
    Gtk::TextView* title_english = nullptr;
    Gtk::TextView* title_french = nullptr;
    Gtk::TextView* title_german = nullptr;
    Gtk::TextView* title_italian = nullptr;
    Gtk::TextView* title_spanish = nullptr;
};

}  // namespace lanternox::rom
