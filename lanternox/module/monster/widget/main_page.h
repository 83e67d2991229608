#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/box.h>

#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/types/item_data.h"
#include "lanternox_files/monster/monster_enums.h"

namespace Gtk {
class Builder;
class ComboBox;
class Dialog;
class ListStore;
class ProgressBar;
class SpinButton;
class TreeView;
}  // namespace Gtk

namespace lanternox_files {
struct MdEntry;
struct SpriteSizeChange;
}  // namespace lanternox_files

namespace lanternox {
class StringProvider;
}

namespace lanternox::monster {

class MonsterModule;

// The string block of each talk type's dialogue, indexed by the talk type's number.
inline constexpr StringType MAP_TALK_TYPE[] = {
    StringType::DIALOGUE_HEALTHY,  StringType::DIALOGUE_HALF_LIFE, StringType::DIALOGUE_PINCH,
    StringType::DIALOGUE_LEVEL_UP, StringType::DIALOGUE_WAIT,      StringType::DIALOGUE_GROUND_WAIT,
};
static_assert(std::size(MAP_TALK_TYPE) == lanternox_files::TALK_TYPE_COUNT);

// The name of the unique actor whose special personality sits at `index`, translated; an index
// past the known actors gets an "Unknown Actor" name of its own.
std::string unique_actor_name(size_t index);

// The file name of one monster of the bulk export: the md index in four digits, "_", the name
// with each of < > : " / \ | ? * replaced by "_", and ".xml".
std::string bulk_export_file_name(size_t md_index, std::string_view name);

// The label of a checker result: "$0042: name (M)", with the first letter of the gender's name.
std::string checker_label(size_t md_index, std::string_view name, int gender);
// One line "field: old → new" per change, joined by line feeds.
std::string sprite_size_changes_text(const std::vector<lanternox_files::SpriteSizeChange>& changes);
// The body-size message for an entry whose check value (its sprite's tile slots) asks for `ideal`;
// none when the body size is the ideal one.
std::optional<std::string> body_size_message(int64_t body_size, int64_t ideal);

// What the bulk export writes besides the monster data, personalities and idle animations, which
// it always writes.
struct BulkExportParts {
    bool names = true;
    bool stats = true;
    bool moveset1 = true;
    bool moveset2 = true;
    bool portraits = true;
};

// The page of the "Pokémon" root: everything that belongs to all monsters at once.
// - The dialogue groups of the personality table: per group and talk type, the indices of the
//   dialogue strings the group uses, and those strings' texts in a chosen language.
// - The special personalities of the game's unique actors.
// - Two checkers over every monster entry: one corrects the sprite sizes (and writes the sprite
//   data table), one reports body sizes that are too small or larger than needed.
// - The bulk export: one monster XML file per monster into a folder.
// Every edit goes to the models at once and is marked through the module. Main thread only.
class LxMonsterMainPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxMonsterMainPage"; }
    // Loads widget/monster/main.ui; the caller owns the page.
    static LxMonsterMainPage* create(MonsterModule& module, const ItemData& item_data);
    LxMonsterMainPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, MonsterModule& module,
                      const ItemData& item_data);
    ~LxMonsterMainPage() override;

    // --- The dialogue list --------------------------------------------------------------------
    // The group and talk type shown, and the locale of the language the texts are in.
    size_t current_group() const;
    lanternox_files::TalkType current_talk_type() const;
    const std::string& current_language() const { return language; }
    // Choose the shown talk type, language (by locale) and group; each reloads the list.
    void select_talk_type(lanternox_files::TalkType talk_type);
    void select_language(const std::string& locale);
    void select_group(size_t group);
    // The rows of the dialogue list: string index and text.
    std::vector<std::pair<int, std::string>> dialogue_rows() const;
    // Selects exactly the rows at these positions.
    void select_dialogue_rows(const std::vector<size_t>& positions);

    // Cell edits of the dialogue list (`path` the row's position as text). A string index that is
    // no number changes nothing; one outside the talk type's block shows the range box and is not
    // stored.
    void on_id_text_edited(const Glib::ustring& path, const Glib::ustring& text);
    // Replaces the text of the row's string in the shown language.
    void on_string_text_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_btn_add_dialogue_clicked();
    // Removes every selected row.
    void on_btn_remove_dialogue_clicked();
    // Adds a group and shows it.
    void on_btn_add_group_clicked();
    // Removes the shown group and shows the one before it; the last group is never removed.
    void on_btn_remove_group_clicked();

    // --- Special personalities ----------------------------------------------------------------
    // Rows: actor name and personality.
    std::vector<std::pair<std::string, int>> special_personality_rows() const;
    // A value that is no number changes nothing; one beyond a personality's width shows the range
    // box and is not stored.
    void on_special_personality_edited(const Glib::ustring& path, const Glib::ustring& text);

    // --- Checkers -------------------------------------------------------------------------------
    // Rows of the result list: monster label and message.
    std::vector<std::pair<std::string, std::string>> checker_rows() const;
    void on_btn_sprite_checker_fix_clicked();
    void on_btn_sprite_checker_body_size_clicked();

    // --- Bulk export ----------------------------------------------------------------------------
    // Asks for the parts and a folder, then exports.
    void on_btn_export_clicked();
    // Exports every monster into `folder`, one main loop step per monster, showing the progress
    // dialog modally until the last file is written. A failure stops the export, hides the
    // progress dialog and shows the error; the files written until then stay.
    void export_all(const std::string& folder, const BulkExportParts& parts);

    Gtk::Dialog& export_dialog() { return *export_dialog_widget; }
    Gtk::Dialog& progress_dialog() { return *progress_dialog_widget; }
    double export_fraction() const;

private:
    struct ExportRun;

    void on_self_destroy();
    void on_lang_changed();
    void on_value_changed();
    void setup_group_number();
    void load_dialogues();
    void write_dialogues_back();
    void fill_special_personalities();
    std::vector<std::string> block_texts(lanternox_files::TalkType talk_type);
    std::string monster_name_for(const lanternox_files::MdEntry& entry, bool expanded);
    // One step of the running export: writes the next monster and queues the step after it.
    static void export_step(std::shared_ptr<ExportRun> run);

    MonsterModule& module;
    Glib::RefPtr<Gtk::Builder> builder;
    std::shared_ptr<StringProvider> strings;
    // While the page fills its selectors, their handlers do nothing.
    bool loading = false;
    std::string language;

    Gtk::ComboBox* cb_types = nullptr;
    Gtk::ComboBox* cb_lang = nullptr;
    Gtk::SpinButton* spin_group_nb = nullptr;
    Gtk::TreeView* group_text_tree = nullptr;
    Gtk::TreeView* special_personalities_tree = nullptr;
    Gtk::ProgressBar* export_progress = nullptr;
    Glib::RefPtr<Gtk::ListStore> cb_store_types;
    Glib::RefPtr<Gtk::ListStore> cb_store_lang;
    Glib::RefPtr<Gtk::ListStore> group_text_tree_store;
    Glib::RefPtr<Gtk::ListStore> special_personalities_tree_store;
    Glib::RefPtr<Gtk::ListStore> sprite_checker_tree_store;
    // Top-levels of the template: the page destroys them with itself.
    Gtk::Dialog* export_dialog_widget = nullptr;
    Gtk::Dialog* progress_dialog_widget = nullptr;
    // The running export holds it weakly: steps after the page is gone stop.
    std::shared_ptr<LxMonsterMainPage*> alive;
};

}  // namespace lanternox::monster
