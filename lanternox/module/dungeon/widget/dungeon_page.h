#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include "lanternox/core/discord/presence_fields.h"
#include "lanternox/core/types/item_data.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/static_data/pmd2_language.h"

namespace Gtk {
class Builder;
class Button;
class ComboBox;
class Dialog;
class Entry;
class Label;
class SpinButton;
class Switch;
class Widget;
}  // namespace Gtk

namespace lanternox::dungeon {

class DungeonModule;
class DungeonViewInfo;

// The settings of one dungeon: its four names in every language of the ROM (up to five), its
// restrictions and its floor count. Names go straight into the string files; the restrictions
// are one record that every change writes back whole through the module.
class LxDungeonDungeonPage : public Gtk::Box, public PresenceFields {
public:
    static const char* class_name() { return "LxDungeonDungeonPage"; }
    // Loads widget/dungeon/dungeon.ui; the caller owns the page.
    static LxDungeonDungeonPage* create(DungeonModule& module, const ItemData& item_data);
    LxDungeonDungeonPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, DungeonModule& module,
                         const ItemData& item_data);
    ~LxDungeonDungeonPage() override;

    // Its main name in the default language, read when the page was built.
    const std::string& get_dungeon_name() const { return dungeon_name; }
    std::optional<std::string> presence_text(std::string_view field) const override;
    // This dungeon's record as the page holds it; none for a dojo dungeon.
    const std::optional<lanternox_files::DungeonRestriction>& get_restrictions() const { return restrictions; }

    // A name as an entry shows it: line breaks as backslash-n, and back.
    static std::string escape_line_breaks(const std::string& text);
    static std::string unescape_line_breaks(const std::string& text);

    // --- Template handlers -----------------------------------------------------------------
    void on_self_destroy();
    void on_edit_floor_count_clicked();
    void on_name_changed(int kind, int slot);
    void on_cb_direction_changed();
    bool on_switch_state_set(int flag, bool state);
    void on_number_changed(int field);
    void on_btn_help_random_movement_chance_clicked();
    void on_btn_help_enemy_evolution_clicked();

private:
    // The constructor's work; a failure is kept for create() to throw.
    void build();
    std::exception_ptr construction_error;
    void fill_restrictions();
    void fill_names();
    void save_restrictions();
    void mark_as_modified();

    DungeonModule& module;
    std::shared_ptr<DungeonViewInfo> item_data;
    std::string dungeon_name;
    std::optional<lanternox_files::DungeonRestriction> restrictions;
    bool is_loading = false;
    // The language of each filled name slot.
    std::vector<lanternox_files::Pmd2Language> slot_languages;

    Glib::RefPtr<Gtk::Builder> builder;
    Gtk::Dialog* dialog_adjust_floor_count = nullptr;
    Gtk::ComboBox* cb_direction = nullptr;
    std::vector<Gtk::Switch*> switches;
    std::vector<Gtk::Entry*> number_entries;
    std::vector<std::vector<Gtk::Entry*>> name_entries;  // [kind][slot]
    std::vector<sigc::connection> connections;
};

}  // namespace lanternox::dungeon
