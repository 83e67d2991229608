#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <cairomm/context.h>
#include <cairomm/refptr.h>
#include <glibmm/refptr.h>
#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include "lanternox/core/types/item_data.h"
#include "lanternox_files/static_data/pmd2_language.h"

namespace Gtk {
class Builder;
class CellEditable;
class ComboBox;
class Dialog;
class DrawingArea;
class Entry;
class InfoBar;
class Label;
class ListStore;
class Notebook;
class Switch;
class TreeStore;
class TreeView;
class Widget;
}  // namespace Gtk

namespace Glib {
class ustring;
}

namespace lanternox_files {
class MdEvo;
struct MdEntry;
struct MdEntryField;
struct SpriteSizeChange;
}  // namespace lanternox_files

namespace lanternox {
class LxSprite;
class SpriteProvider;
class StringProvider;
enum class StringType : uint8_t;
}  // namespace lanternox

namespace lanternox::portrait {
class PortraitProvider;
}

namespace lanternox::monster {

class MonsterModule;
class LxMonsterLevelUpPage;

// The highest item id plus one: item names exist for ids 0 to 1399.
inline constexpr int MAX_ITEMS = 1400;

// Reads a number the way every number field and cell of the monster pages does: decimal, with
// blanks around it and a sign allowed. Text that is no whole number gives nothing (the handlers
// ignore it); a whole number beyond 64 bits throws lanternox_files::OverflowError like a number
// outside a field's range.
std::optional<int64_t> parse_number(std::string_view text);

// The view of one monster data entry (one gender form of one monster): every field of the entry,
// names and categories in each language of the ROM, personality and idle animation, previews of
// the portrait and the sprite, and the "Stats and Moves", "Portraits" and "Sprites" tabs the
// module builds. Every edit goes into the models at once and is marked through the module.
//
// Text fields, combo boxes and switches of the template are bound to the entry's fields by their
// ids: entry_<field>, cb_<field> and switch_<field>, the field named as in md_entry_fields().
//
// With the evolution file the page also edits the entry's evolutions, children and evolution
// bonuses; it exports the monster as XML (to a file and/or into monsters chosen in a tree),
// imports a monster XML file into the entry, and keeps the sprite-size values in step with the
// entry's sprite (see sprite_size.h). Main thread only.
class LxMonsterMonsterPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxMonsterMonsterPage"; }
    // Loads widget/monster/monster.ui; the caller owns the page. The item data is the md index.
    static LxMonsterMonsterPage* create(MonsterModule& module, const ItemData& item_data);
    LxMonsterMonsterPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, MonsterModule& module,
                         const ItemData& item_data);
    ~LxMonsterMonsterPage() override;

    // Ids of the template's inputs that carry a binding prefix (entry_, cb_, switch_) but are no
    // field of the entry: they are handled on their own.
    static bool is_unbound_input_id(std::string_view id);

    int64_t get_item_id() const { return item_id; }
    // The stats page of the "Stats and Moves" tab, or null for a second gender form. The three
    // module tabs are built when first shown; asking for the stats page builds its tab.
    LxMonsterLevelUpPage* stats_page();
    // The page number of the "Sprites" tab.
    int sprites_tab() const { return sprite_tab_number; }
    Gtk::Notebook& notebook() { return *main_notebook; }
    // The row (1 to 5) of the language the interface shows.
    int own_language_row() const { return own_row; }
    // The texts the help button shows: title and message; throws std::out_of_range for an id
    // without help.
    static std::pair<std::string, std::string> help_text(const std::string& button_id);

    // The tab last switched to on any entry page of the run, and the md index of the page built
    // last (-1 before the first).
    static int last_selected_tab();
    static int64_t last_built_entry();
    // For tests: forget both, as at start-up.
    static void reset_shared_state();

    // The text of the sprite-size warning for the corrections.
    static std::string sprite_size_warning(const std::vector<lanternox_files::SpriteSizeChange>& changes);
    // The export dialog of the page (it lives as long as the page, outside its widget tree).
    Gtk::Dialog& export_dialog() { return *export_dialog_widget; }
    // The import behind the chooser: reads the chosen file and applies it to the page's entry;
    // a file that is no monster document, or that does not fit the entry, is shown to the user
    // and changes nothing. Whether it was applied (the view is then to be reloaded).
    bool import_xml_file(const std::string& chosen);

private:
    struct LanguageRow {
        lanternox_files::Pmd2Language language;
        Gtk::Entry* name = nullptr;
        Gtk::Entry* category = nullptr;
    };

    // --- Building ----------------------------------------------------------------------------
    // The constructor's work; a failure is kept for create() to throw.
    void build();
    std::exception_ptr construction_error;
    void build_item_names();
    void init_language_rows();
    void init_stores();
    void init_tabs();
    void connect_fields();
    void fill_fields();
    void build_entity_names();
    void rebuild_sprite_preview();
    void rebuild_sprite_tab();
    // Builds the module tab shown on page `page_number` into its holder, once.
    void build_tab(int page_number);

    // --- Handlers ----------------------------------------------------------------------------
    void on_number_changed(const lanternox_files::MdEntryField& field);
    void on_combo_changed(const lanternox_files::MdEntryField& field);
    bool on_switch_state_set(const lanternox_files::MdEntryField& field, bool state);
    void on_name_changed(size_t row);
    void on_category_changed(size_t row);
    // Writes the monster's string of `block` in the row's language; false, shown to the user
    // unless the page is filling itself, when the entry has no string of its own there.
    bool write_name_string(const LanguageRow& row, StringType block, const std::string& text);
    void on_entry_personality_changed();
    void on_cb_idle_anim_changed();
    void on_main_notebook_switch_page(Gtk::Widget* page, guint page_number);
    bool on_draw_portrait_draw(const Cairo::RefPtr<Cairo::Context>& context);
    void connect_help_buttons();
    void on_help_clicked(const std::string& button_id);

    // --- Evolutions, XML exchange, sprite sizes (monster_page_evolutions.cpp) ------------------
    void init_evolutions();
    void fill_evo_lists();
    void rewrite_evo_lists();
    std::string species_label(int64_t md_index) const;
    void on_btn_add_species(bool children);
    void on_btn_remove_species(bool children);
    void on_species_edited(bool children, const Glib::ustring& path, const Glib::ustring& text);
    void on_cr_entity_editing_started(Gtk::CellEditable* editable, const Glib::ustring& path);
    void on_bonus_changed(size_t bonus);
    void on_btn_export_clicked();
    void fill_export_store();
    void on_btn_import_clicked();
    void on_cr_export_selected_toggled(const Glib::ustring& path);
    // Corrects the sprite-size values of the entry; shows the warning on a correction when asked.
    void check_sprite_size(bool show_warning);
    // What an edit of the field does after storing and before the modified mark.
    void follow_up(const std::string& field_name);
    void queue_stats_chart();
    void mark_as_modified();

    // --- Labels ------------------------------------------------------------------------------
    void update_param_label();
    void update_base_form_label();
    void update_pre_evo_label();
    void update_chance_labels();
    void set_id_label_name(const std::string& name);
    // "#0025: name" or, with the list expansion, "$0025: name" for an entry index that lies within
    // the entries and is at most num_entities; none otherwise.
    std::optional<std::string> family_reference(int64_t md_index);
    std::string name_at(size_t string_index);
    size_t string_index_of(const lanternox_files::MdEntry& entry) const;
    std::string text_of(const char* entry_id);

    MonsterModule& module;
    int64_t item_id;
    lanternox_files::MdEntry& entry;
    Glib::RefPtr<Gtk::Builder> builder;
    std::shared_ptr<StringProvider> strings;
    std::shared_ptr<SpriteProvider> sprites;
    portrait::PortraitProvider& portraits;
    bool expanded = false;
    bool loading = false;
    bool chart_pending = true;

    std::vector<std::string> item_names;              // by item id
    std::map<size_t, std::string> entity_names;      // by md index, from 1
    std::vector<LanguageRow> language_rows;
    int own_row = 1;

    // The three appended tabs and the sprite preview; the page owns them.
    std::unique_ptr<Gtk::Widget> stats_view;
    std::unique_ptr<Gtk::Widget> portrait_view;
    std::unique_ptr<Gtk::Widget> sprite_view;
    std::unique_ptr<LxSprite> sprite_preview;
    LxMonsterLevelUpPage* level_up_page = nullptr;
    // The notebook pages holding the three tabs (managed by the notebook) and their numbers.
    Gtk::Box* stats_holder = nullptr;
    Gtk::Box* portrait_holder = nullptr;
    Gtk::Box* sprite_holder = nullptr;
    int stats_tab_number = -1;
    int portrait_tab_number = -1;
    int sprite_tab_number = -1;
    sigc::connection switch_page_connection;
    // Callbacks of the previews hold a weak reference: a load finishing after the page is gone
    // finds it expired.
    std::shared_ptr<LxMonsterMonsterPage*> alive;

    Gtk::Notebook* main_notebook = nullptr;
    Gtk::InfoBar* info_warning_stats = nullptr;
    Gtk::Box* sprite_container = nullptr;
    Gtk::DrawingArea* draw_portrait = nullptr;
    Gtk::Label* label_id_name = nullptr;

    // Evolutions: null without the evolution file or without a record for the entry.
    std::shared_ptr<lanternox_files::MdEvo> md_evo;
    Glib::RefPtr<Gtk::ListStore> evo_store;
    Glib::RefPtr<Gtk::ListStore> egg_store;
    Gtk::TreeView* evo_tree = nullptr;
    Gtk::TreeView* egg_tree = nullptr;
    Gtk::Dialog* export_dialog_widget = nullptr;
    Glib::RefPtr<Gtk::TreeStore> export_store;
};

}  // namespace lanternox::monster
