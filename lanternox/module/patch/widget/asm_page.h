#pragma once

#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/box.h>

#include "lanternox/core/types/item_data.h"
#include "lanternox_files/patch/patch_category.h"
#include "lanternox_files/patch/patch_warnings.h"

namespace Gtk {
class Builder;
class Button;
class Dialog;
class Image;
class Label;
class ListStore;
class Notebook;
class ScrolledWindow;
class TextView;
class TreeView;
class Widget;
class Window;
}  // namespace Gtk

namespace lanternox_files {
class Patcher;
}

namespace lanternox::patch {

class PatchModule;

// Warnings recorded per patch name.
using PatchIssues = std::map<std::string, std::vector<lanternox_files::PatchWarning>>;

// A failure shown in the issue dialog, with the sentence that says what failed.
struct PatchErrorEntry {
    std::string message;
    std::exception_ptr failure;
};

// The issue dialog's text for warnings: per patch a heading line, then each warning's report with
// every line prefixed by ">> " (and the removal version of a deprecated feature).
std::string format_patch_issues(const PatchIssues& issues);
// The issue dialog's text for failures: each message and the failure's full report.
std::string format_patch_errors(const std::vector<PatchErrorEntry>& errors);

// The assembly patches the engine knows, one tab per category, with their state on the ROM. Adds
// the user's own packages from the project's patch folder once the user trusts them, and applies
// the selected patch after the patches it needs; applying ends in saving and reopening the ROM.
class LxPatchAsmPage : public Gtk::Box {
public:
    static const char* class_name() { return "LxPatchAsmPage"; }
    // Loads widget/patch/asm.ui; the caller owns the page.
    static LxPatchAsmPage* create(PatchModule& module, const ItemData& item_data);
    LxPatchAsmPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, PatchModule& module,
                   const ItemData& item_data);
    ~LxPatchAsmPage() override;

    enum class IssueMode { LOAD_ERRORS, LOAD_ISSUES, APPLY_ERRORS, APPLY_ISSUES };

    // The folder of the user's packages, "Patches" (translated) in the project folder.
    std::filesystem::path patch_dir() const;
    // Lists the category's patches in its tab, adding the folder's packages first.
    void refresh(lanternox_files::PatchCategory category);
    std::optional<lanternox_files::PatchCategory> current_category() const { return category; }
    const PatchIssues& patch_issues() const { return issues; }

    Gtk::Notebook& notebook() { return *patch_categories; }
    Gtk::TreeView& tree() { return *patch_tree; }
    const Glib::RefPtr<Gtk::ListStore>& store() const { return patch_store; }
    Gtk::Button& apply_button() { return *btn_apply; }
    Gtk::Button& refresh_button() { return *btn_refresh; }
    Gtk::Button& open_folder_button() { return *btn_open_folder; }
    Gtk::Button& show_issues_button() { return *btn_show_issues; }
    // Whether "Show Issues" sits in the button row.
    bool issues_button_shown() const { return issues_shown; }
    Gtk::Dialog& issue_dialog() { return *dialog_issues; }
    Gtk::TextView& issue_text() { return *issue_text_view; }
    // The heading of each mode of the issue dialog.
    Gtk::Label& issue_heading(IssueMode mode);
    Gtk::Label& issue_note() { return *label_issue_note; }

private:
    void on_self_destroy();
    void on_show_issues_clicked();
    void on_apply_clicked();
    void on_refresh_clicked();
    void on_open_folder_clicked();
    void on_switch_page(Gtk::Widget* page, guint page_number);
    bool on_issue_dialog_delete(GdkEventAny* event);

    lanternox_files::Patcher& engine();
    Gtk::Window* main_window();
    void show_error(const std::string& text);
    bool ask_trust();
    void move_list_into(Gtk::Box& tab);
    std::optional<std::string> selected_patch();
    void show_issue_dialog(IssueMode mode, const std::string& text);
    void apply_chain(const std::string& name);

    PatchModule& module;
    PatchIssues issues;
    bool issues_shown = false;
    bool trust_asked = false;
    bool trust_given = false;
    bool suppress_switch = false;
    bool refreshing = false;
    std::map<lanternox_files::PatchCategory, Gtk::Box*> tab_of;
    std::map<Gtk::Widget*, lanternox_files::PatchCategory> category_of;
    std::optional<lanternox_files::PatchCategory> category;
    sigc::connection first_refresh;
    sigc::connection switch_connection;

    Glib::RefPtr<Gtk::ListStore> patch_store;
    Gtk::Notebook* patch_categories = nullptr;
    Gtk::ScrolledWindow* patch_window = nullptr;  // the one list, moved into the tab shown
    Gtk::TreeView* patch_tree = nullptr;
    Gtk::Box* button_row = nullptr;
    Gtk::Button* btn_apply = nullptr;
    Gtk::Button* btn_refresh = nullptr;
    Gtk::Button* btn_open_folder = nullptr;
    Gtk::Button* btn_show_issues = nullptr;  // parked outside the row until a patch has issues
    Gtk::Dialog* dialog_issues = nullptr;     // a top-level of the template: destroyed with the page
    Gtk::TextView* issue_text_view = nullptr;
    Gtk::Image* issue_image = nullptr;
    std::map<IssueMode, Gtk::Label*> headings;
    Gtk::Label* label_issue_note = nullptr;
};

}  // namespace lanternox::patch
