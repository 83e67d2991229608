#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <glibmm/refptr.h>
#include <glibmm/ustring.h>
#include <gtkmm/notebook.h>
#include <sigc++/connection.h>

namespace Gtk {
class Builder;
class Box;
class Button;
class CellEditable;
class CellRendererText;
class EntryCompletion;
class Image;
class ListStore;
class Stack;
class TreeView;
class Window;
}  // namespace Gtk

namespace lanternox_files {
class LevelBinEntry;
}

namespace lanternox::monster {

class MonsterModule;
class ChartWebView;

// The "Stats and Moves" tab of a monster: a notebook with the stats chart, the growth of every
// level (with CSV export and import), and the level-up, TM/HM and egg moves. Every edit goes into
// the models at once and is marked through the module. Main thread only.
class LxMonsterLevelUpPage : public Gtk::Notebook {
public:
    static const char* class_name() { return "LxMonsterLevelUpPage"; }
    // Loads widget/monster/level_up.ui; the caller owns the page. md_index is below the number of
    // base forms.
    static LxMonsterLevelUpPage* create(MonsterModule& module, int64_t md_index);
    LxMonsterLevelUpPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder, MonsterModule& module,
                         int64_t md_index);
    ~LxMonsterLevelUpPage() override;

    // False when the monster has no level-up data or no learnset.
    bool has_stats() const { return stats_available; }
    // What has_stats of the page of md index N would say, without building the page.
    static bool stats_available_for(MonsterModule& module, int64_t md_index);
    // Draws the chart now.
    void render_graph();
    // The chart is drawn the next time the chart page is switched to.
    void queue_render_graph() { graph_needs_render = true; }
    // The chart HTML file every level-up page of the run writes, in a folder only this user can
    // reach.
    static std::filesystem::path get_tmp_html_path();

    // How the chart is opened in the web browser: gtk_show_uri_on_window by default; nullptr
    // restores it.
    using BrowserLauncher = std::function<void(const std::string& uri, Gtk::Window* parent)>;
    static void set_browser_launcher(BrowserLauncher launcher);

    // --- What the handlers do, callable without the widgets' events ---------------------------
    // A stat cell (column 1 to 6) of the stats list; a non-number changes nothing, a number
    // outside the column's type throws lanternox_files::OverflowError (the handlers show it).
    void edit_stat(const Glib::ustring& path, int column, const Glib::ustring& text);
    void edit_level_up_level(const Glib::ustring& path, const Glib::ustring& text);
    // A move cell: the last parenthesised number of the text is the move id. Text without one
    // changes nothing; an id without a move throws lanternox_files::UserValueError.
    enum class MoveList { LEVEL_UP, HMTM, EGG };
    void edit_move(MoveList list, const Glib::ustring& path, const Glib::ustring& text);
    void add_move(MoveList list);
    // Removes the selected row of the list, if any.
    void remove_selected_move(MoveList list);
    // Writes the CSV of the level entry; throws on a failure to write.
    void export_csv_to(const std::filesystem::path& file_name);
    // Replaces the stats by those of the CSV text. Throws lanternox_files::UserValueError or
    // FormatError for a refused file; the models then stay unchanged.
    void import_csv_text(std::string_view csv);

    // --- For tests -----------------------------------------------------------------------------
    int times_rendered() const { return render_count; }
    bool uses_web_view() const { return web_view != nullptr; }
    ChartWebView* chart_web_view() { return web_view.get(); }
    // The image of the chart on the image path, or null.
    Gtk::Image* graph_image() { return fallback_image; }
    std::shared_ptr<lanternox_files::LevelBinEntry> level_entry() const { return level_bin_entry; }
    Glib::RefPtr<Gtk::ListStore> store(const char* id) const;
    Gtk::TreeView* tree(const char* id) const;

private:
    void fill_move_names();
    void load_stats();
    void load_moves();
    void init_web_view();
    void rebuild_stats();
    void rebuild_level_up();
    void rebuild_id_list(MoveList list);
    void rebuild(MoveList list);
    std::string display_name(uint32_t move_id) const;
    void attach_completion(Gtk::CellEditable* editable);
    void on_level_up_notebook_switch_page(Gtk::Widget* page, guint page_number);
    void on_open_browser_clicked();
    void on_stats_export_clicked();
    void on_stats_import_clicked();
    Gtk::Window* parent_window();
    void replace_with_label(Gtk::Box& box, const std::string& text);

    MonsterModule& module;
    int64_t item_data;
    // Cut when the page goes: removing the pages then switches between them.
    sigc::connection switch_page_connection;
    Glib::RefPtr<Gtk::Builder> builder;
    std::shared_ptr<lanternox_files::LevelBinEntry> level_bin_entry;
    std::map<uint32_t, std::string> move_names;
    std::unique_ptr<ChartWebView> web_view;
    bool graph_needs_render = true;
    bool stats_available = true;
    int render_count = 0;

    Glib::RefPtr<Gtk::ListStore> stats_store, level_up_store, hmtm_store, egg_store, move_names_store;
    Glib::RefPtr<Gtk::EntryCompletion> completion_moves;
    Gtk::Box* graph_box = nullptr;
    Gtk::Stack* graph_stack = nullptr;
    Gtk::Box* graph_fallbck_box = nullptr;
    Gtk::Box* graph_webkit_box = nullptr;
    Gtk::Image* fallback_image = nullptr;
};

}  // namespace lanternox::monster
