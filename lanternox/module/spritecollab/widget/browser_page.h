#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glibmm/refptr.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treemodelfilter.h>
#include <gtkmm/window.h>

namespace Gtk {
class Builder;
class Button;
class ComboBox;
class Dialog;
class Entry;
class HeaderBar;
class InfoBar;
class Paned;
class SearchEntry;
class Stack;
class StackSidebar;
class TreeView;
class Widget;
}  // namespace Gtk

namespace lximage {
class Image;
}

namespace lanternox_files::spritecollab {
class SpriteCollabClient;
struct MonsterFormDetails;
}  // namespace lanternox_files::spritecollab

namespace lanternox::spritecollab {

class SpritecollabModule;

// The web page of the default repository and the second preset service; placeholders of ours,
// like the GraphQL address of the client (lanternox_files::spritecollab::DEFAULT_SERVER).
inline constexpr const char* DEFAULT_SERVER_BROWSER = "https://sprites.lanternox.example.org/";
inline constexpr const char* NOT_SC_SERVER = "https://more-sprites.lanternox.example.org/graphql";
inline constexpr const char* NOT_SC_SERVER_BROWSER = "https://more-sprites.lanternox.example.org/";

// The monster list of the browser: one row per monster that has a base form.
struct BrowserColumns : Gtk::TreeModelColumnRecord {
    BrowserColumns() {
        add(visible);
        add(name);
        add(id);
        add(label);
        add(forms);
    }
    Gtk::TreeModelColumn<bool> visible;
    Gtk::TreeModelColumn<Glib::ustring> name;
    Gtk::TreeModelColumn<int> id;
    Gtk::TreeModelColumn<Glib::ustring> label;
    // Every form path of the monster, shared with the list load that filled it.
    Gtk::TreeModelColumn<std::shared_ptr<std::vector<std::string>>> forms;
};

// The browser window of the online sprite repository: its monsters on the left (searchable), the
// forms of the chosen one on the right, each with its portrait sheet, animations, credits and
// the buttons that apply them to the monster open in the main window.
//
// One window per run: made on first use, hidden on close, kept with its state. Loads run on
// threads of their own, each with its own session on the client; their results come back to the
// main loop carrying the generation of the settings they were started with, and a result of an
// older generation (settings applied since) is dropped. The window holds no module: the apply
// buttons act on the project open when they are clicked.
class LxSpritecollabBrowserPage : public Gtk::Window {
public:
    static const char* class_name() { return "LxSpritecollabBrowserPage"; }

    // The one window, made (as a child of the main window) and initialised on first use.
    static LxSpritecollabBrowserPage& get_instance(SpritecollabModule& module);
    // The window if it was made.
    static LxSpritecollabBrowserPage* instance_or_null();
    // Destroys the window (the application at its end; tests between cases).
    static void destroy_instance();
    // The addresses a new window starts with: the default repository unless set otherwise
    // (tests point it at a local server).
    static void set_initial_addresses(std::string server_url, std::optional<std::string> browser_url);

    LxSpritecollabBrowserPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder);
    ~LxSpritecollabBrowserPage() override;

    // Starts over with the current addresses: empties the list and loads it anew.
    void reinit();
    // What the settings dialog's APPLY does.
    void apply_settings(const std::string& server_url, const std::string& browser_url);
    // Loads the forms of a monster as a choice in the list does (nothing while another loads).
    void load_monster(int monster_id, std::shared_ptr<std::vector<std::string>> form_paths);

    // --- State, for the window's users and tests ----------------------------------------------
    const std::string& server_url() const { return spriteserver_url; }
    const std::optional<std::string>& browser_url() const { return spritebrowser_url; }
    bool switching_disabled() const { return disable_switch; }
    bool something_loading() const { return form_loading; }
    const BrowserColumns& columns() const { return store_columns; }
    Glib::RefPtr<Gtk::ListStore> store() const { return monster_store; }
    Glib::RefPtr<Gtk::TreeModelFilter> filter() const { return monster_filter; }
    Gtk::TreeView& tree() { return *sc_tree; }
    Gtk::Stack& stack() { return *sc_stack; }
    Gtk::Stack& content_stack() { return *sc_content_stack; }
    Gtk::InfoBar& infobar() { return *sc_infobar; }
    Gtk::SearchEntry& search() { return *sc_search; }
    Gtk::HeaderBar& header() { return *sc_header; }
    Gtk::Button& external_button() { return *sc_external; }
    Gtk::Dialog& settings_dialog() { return *sc_diag_settings; }
    Gtk::ComboBox& settings_preset() { return *sc_diag_preset; }
    Gtk::Entry& settings_server_entry() { return *sc_diag_server_url; }
    Gtk::Entry& settings_browser_entry() { return *sc_diag_browser_url; }
    Gtk::Paned& paned() { return *sc_paned; }
    // The generation of the settings in use; every reinit counts it up.
    uint64_t generation() const { return settings_generation; }

    // Replaces the list by the rows of a list load (sorted by monster id, one per base form, with
    // the form paths of each); public for the benchmark of filling the list.
    void fill_list(std::vector<std::pair<int, std::string>> monsters,
                   std::vector<std::shared_ptr<std::vector<std::string>>> forms);

    void on_sc_search_search_changed();
    void on_sc_settings_clicked();

private:
    void on_sc_tree_selection_changed();
    void on_sc_diag_preset_changed();
    void on_sc_external_clicked();
    void on_sc_help_clicked();
    void on_self_destroy();

    void start_list_load();
    void list_failed(std::exception_ptr error);
    struct LoadedForm;
    void forms_loaded(std::vector<LoadedForm> forms);
    void forms_failed(std::exception_ptr error);
    Gtk::Widget* make_form_page(const LoadedForm& form);

    std::string spriteserver_url;
    std::optional<std::string> spritebrowser_url;
    std::shared_ptr<lanternox_files::spritecollab::SpriteCollabClient> spriteclient;
    bool disable_switch = true;
    bool form_loading = false;
    std::string search_text;
    uint64_t settings_generation = 0;
    // Shared with the callbacks the loads post: gone with the window, so late results are dropped.
    std::shared_ptr<LxSpritecollabBrowserPage*> alive;

    BrowserColumns store_columns;
    Glib::RefPtr<Gtk::ListStore> monster_store;
    Glib::RefPtr<Gtk::TreeModelFilter> monster_filter;
    Glib::RefPtr<Gtk::ListStore> preset_store;

    Gtk::Paned* sc_paned = nullptr;
    Gtk::InfoBar* sc_infobar = nullptr;
    Gtk::TreeView* sc_tree = nullptr;
    Gtk::Stack* sc_stack = nullptr;
    Gtk::Stack* sc_content_stack = nullptr;
    Gtk::StackSidebar* sc_content_switcher = nullptr;
    Gtk::HeaderBar* sc_header = nullptr;
    Gtk::SearchEntry* sc_search = nullptr;
    Gtk::Button* sc_external = nullptr;
    Gtk::Button* sc_settings = nullptr;
    Gtk::Button* sc_help = nullptr;
    Gtk::Dialog* sc_diag_settings = nullptr;
    Gtk::ComboBox* sc_diag_preset = nullptr;
    Gtk::Entry* sc_diag_server_url = nullptr;
    Gtk::Entry* sc_diag_browser_url = nullptr;
};

}  // namespace lanternox::spritecollab
