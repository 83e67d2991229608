#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"
#include "lanternox_files/asm/arm_assembler.h"

namespace Gtk {
class Builder;
class Button;
class CellRendererText;
class Clipboard;
class ComboBox;
class ListStore;
class Notebook;
class Stack;
class TextView;
class TreeView;
class Window;
}  // namespace Gtk

namespace lanternox_files {
class DataCD;
class ValList;
}  // namespace lanternox_files

namespace lanternox::patch {

class PatchModule;

// The online tool that turns assembly into effect code, opened by the effect pages.
inline constexpr const char* ASM_EDITOR_URL = "https://lanternox.example.org/asm-editor";

// The code of an effect added on the item and move pages (a branch to the common effect end) and
// on the special-process page.
inline const std::vector<uint8_t> NEW_EFFECT_CODE = {0x64, 0x09, 0x00, 0xEA};
inline const std::vector<uint8_t> NEW_SP_EFFECT_CODE = {0x1C, 0x02, 0x00, 0xEA};
// The move table's length the old extraction could fall short of.
inline constexpr size_t FIXED_MOVE_COUNT = 559;

// The text after the last dot of the whole path, lower-cased; empty without a dot.
std::string effect_file_extension(const std::string& path);

// Which table a page edits.
enum class EffectTable { ITEM, MOVE, SP };

// Edits one effect-code table: which effect each entry (item, move, special process) uses, and
// the effects' machine code (imported from assembly source or raw bytes, pasted, exported, added
// and removed). The move page also edits the metronome pool and can pad the move table; the
// special-process page can add a special process. Shows a notice instead when the ROM lacks the
// table's files.
class LxPatchEffectsPage : public Gtk::Box {
public:
    LxPatchEffectsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, PatchModule& module,
                       EffectTable table);
    ~LxPatchEffectsPage() override;

    // The assembler the import runs (with its time limit).
    void set_assembler(lanternox_files::ArmToolchain tools) { assembler = std::move(tools); }

    // The failure that stopped the construction, if any: the page is then deleted and the failure
    // thrown by `built_or_thrown`, since GTK cannot take back a half-built widget.
    std::exception_ptr construction_failure() const { return failure; }

    EffectTable table_kind() const { return table; }
    // Whether the table's files exist and the editor (not the notice) shows.
    bool available() const { return effects != nullptr; }
    const std::shared_ptr<lanternox_files::DataCD>& effect_table() const { return effects; }
    const std::vector<uint32_t>& metronome_pool() const { return pool; }
    // The chosen effect; 0 when none is chosen.
    size_t chosen_effect() const;

    // Reads the file and stores it as the chosen effect's code: assembled when its extension is
    // "asm", raw bytes otherwise. Marks the table, or shows "Error importing ASM code.".
    void import_file(const std::filesystem::path& path);
    // Assembles the source into the chosen effect, as an assembly file is imported.
    void import_source(const std::string& source);

    Gtk::Stack& stack() { return *page_stack; }
    Gtk::Notebook& notebook() { return *effects_notebook; }
    Gtk::TreeView& entries_tree() { return *tree_entries; }
    Gtk::CellRendererText& entry_effect_cell() { return *cell_entry_effect; }
    const Glib::RefPtr<Gtk::ListStore>& entries() const { return entries_store; }
    Gtk::ComboBox& effect_choice() { return *combo_effect; }
    const Glib::RefPtr<Gtk::ListStore>& effect_rows() const { return effects_store; }
    const Glib::RefPtr<Gtk::ListStore>& users() const { return users_store; }
    Gtk::TextView& paste_box() { return *text_paste; }
    Gtk::Button& goto_button() { return *btn_goto; }
    Gtk::Button& add_effect_button() { return *btn_add_effect; }
    Gtk::Button& remove_effect_button() { return *btn_remove_effect; }
    Gtk::Button& import_button() { return *btn_import; }
    Gtk::Button& export_button() { return *btn_export; }
    Gtk::Button& help_button() { return *btn_help; }
    Gtk::Button& repo_button() { return *btn_repo; }
    Gtk::Button& asm_editor_button() { return *btn_asm_editor; }
    // Move page only (null elsewhere).
    Gtk::TreeView* pool_tree() { return tree_pool; }
    Gtk::CellRendererText* pool_move_cell() { return cell_pool_move; }
    const Glib::RefPtr<Gtk::ListStore>& pool_rows() const { return pool_store; }
    Gtk::Button* pool_add_button() { return btn_pool_add; }
    Gtk::Button* pool_remove_button() { return btn_pool_remove; }
    Gtk::Button* fix_moves_button() { return btn_fix_moves; }
    // Special-process page only (null elsewhere).
    Gtk::Button* add_sp_button() { return btn_add_sp; }

private:
    std::string entry_name(size_t number) const;
    std::string move_name(int64_t number) const;
    void mark_table();
    Gtk::Window* parent_window();
    void show_info(const std::string& text, const std::string& title = {}, bool success = false);
    // Runs `import`, which stores code into the chosen effect; then marks the table and says so,
    // or shows "Error importing ASM code." with what `import` threw.
    void import_code(const std::function<void()>& import);

    void fill_entries();
    void build();
    void fill_effect_choice(size_t chosen);
    void update_effect_controls();
    void fill_users();
    void fill_pool();
    void write_pool();

    void on_entry_effect_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_goto_clicked();
    void on_add_effect_clicked();
    void on_remove_effect_clicked();
    void on_import_clicked();
    void on_export_clicked();
    void on_help_clicked();
    void on_paste_done(const Glib::RefPtr<Gtk::Clipboard>& clipboard);
    void on_pool_move_edited(const Glib::ustring& path, const Glib::ustring& text);
    void on_pool_add_clicked();
    void on_pool_remove_clicked();
    void on_fix_moves_clicked();
    void on_add_sp_clicked();

    PatchModule& module;
    EffectTable table;
    lanternox_files::ArmToolchain assembler;
    std::exception_ptr failure;
    std::shared_ptr<lanternox_files::DataCD> effects;
    std::shared_ptr<lanternox_files::ValList> pool_model;
    std::vector<uint32_t> pool;
    std::vector<std::string> names;  // item or move names by number
    std::deque<std::string> pasted;  // sources pasted, imported from an idle callback
    sigc::connection paste_import;

    Gtk::Stack* page_stack = nullptr;
    Gtk::Notebook* effects_notebook = nullptr;
    Glib::RefPtr<Gtk::ListStore> entries_store;
    Glib::RefPtr<Gtk::ListStore> effects_store;
    Glib::RefPtr<Gtk::ListStore> users_store;
    Glib::RefPtr<Gtk::ListStore> pool_store;
    Gtk::TreeView* tree_entries = nullptr;
    Gtk::CellRendererText* cell_entry_effect = nullptr;
    Gtk::ComboBox* combo_effect = nullptr;
    Gtk::TextView* text_paste = nullptr;
    Gtk::Button* btn_goto = nullptr;
    Gtk::Button* btn_add_effect = nullptr;
    Gtk::Button* btn_remove_effect = nullptr;
    Gtk::Button* btn_import = nullptr;
    Gtk::Button* btn_export = nullptr;
    Gtk::Button* btn_help = nullptr;
    Gtk::Button* btn_repo = nullptr;
    Gtk::Button* btn_asm_editor = nullptr;
    Gtk::TreeView* tree_pool = nullptr;
    Gtk::CellRendererText* cell_pool_move = nullptr;
    Gtk::Button* btn_pool_add = nullptr;
    Gtk::Button* btn_pool_remove = nullptr;
    Gtk::Button* btn_fix_moves = nullptr;
    Gtk::Button* btn_add_sp = nullptr;
    // The tooltips of the controls that wait for a first effect, as the template gives them.
    std::map<Gtk::Widget*, std::string> effect_control_tips;
};

// The three pages, one per table; each loads its own template.
class LxPatchItemEffectsPage : public LxPatchEffectsPage {
public:
    static const char* class_name() { return "LxPatchItemEffectsPage"; }
    static LxPatchItemEffectsPage* create(PatchModule& module, const ItemData& item_data);
    LxPatchItemEffectsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, PatchModule& module,
                           const ItemData& item_data);
};

class LxPatchMoveEffectsPage : public LxPatchEffectsPage {
public:
    static const char* class_name() { return "LxPatchMoveEffectsPage"; }
    static LxPatchMoveEffectsPage* create(PatchModule& module, const ItemData& item_data);
    LxPatchMoveEffectsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, PatchModule& module,
                           const ItemData& item_data);
};

class LxPatchSPEffectsPage : public LxPatchEffectsPage {
public:
    static const char* class_name() { return "LxPatchSPEffectsPage"; }
    static LxPatchSPEffectsPage* create(PatchModule& module, const ItemData& item_data);
    LxPatchSPEffectsPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, PatchModule& module,
                         const ItemData& item_data);
};

}  // namespace lanternox::patch
