/*
 * Builds and drives the notebook page that edits one monster's level-up stats and its three move
 * lists (level-up, HM/TM and egg). List stores are filled from the module's level data and
 * learnsets. Each cell edit writes the store first, then rebuilds the whole entry or list from the
 * store and hands it back to the module. Stat and level-up changes call queue_render_graph. The
 * chart is written as an HTML file in a private folder when page 0 is switched to, then either
 * reloaded in the web view or drawn as an image when no web view could be made. CSV export and
 * import go through the stats store and the same rebuild.
 */
#include "lanternox/module/monster/widget/level_up_page.h"

#include <fmt/format.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/convert.h>
#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/filechooser.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "lanternox/core/errors/catch_overflow.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/monster/level_up_csv.h"
#include "lanternox/module/monster/level_up_graph.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/monster/widget/chart_web_view.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/paths.h"
#include "lanternox_files/md/md_entry.h"
#include "lanternox_files/monster/level_bin_entry.h"
#include "lanternox_files/monster/waza_p.h"

namespace lanternox::monster {

using lanternox_files::_;

namespace {

// The notebook page last switched to on any level-up page of the run.
int remembered_page = 0;

// A function-local static, so the launcher set by set_browser_launcher is shared by every page.
// When it is empty, on_open_browser_clicked uses show_uri.
LxMonsterLevelUpPage::BrowserLauncher& browser_launcher() {
    static LxMonsterLevelUpPage::BrowserLauncher launcher;
    return launcher;
}

// A failure becomes a UserValueError carrying GLib's message, and the GError is freed before the
// throw.
void show_uri(const std::string& uri, Gtk::Window* parent) {
    GError* error = nullptr;
    if (!gtk_show_uri_on_window(parent ? parent->gobj() : nullptr, uri.c_str(), GDK_CURRENT_TIME, &error)) {
        std::string message = error ? error->message : "unknown failure";
        if (error) g_error_free(error);
        throw lanternox_files::UserValueError(_("The web browser could not be opened: ") + message);
    }
}

// A rebuilt value of the stats store, known to fit (the cells and the import check them).
template <typename T>
typename T::value_type stored_number(const Glib::ustring& text) {
    // T is a checked integer type such as i32 or u16, and from_text gives an empty optional for
    // text it does not accept.
    auto value = T::from_text(text.raw());
    if (!value) throw lanternox_files::UserValueError("not a number in the stats list: " + text.raw());
    return *value;
}

// The column must hold a string. Every stats column and the level column of the level-up store do.
std::string cell_string(const Gtk::TreeRow& row, int column) {
    Glib::ustring text;
    row.get_value(column, text);
    return text.raw();
}

// The column must hold an int. The move id columns do.
int cell_int(const Gtk::TreeRow& row, int column) {
    int value = 0;
    row.get_value(column, value);
    return value;
}

// "CSV file (*.csv)", then "Any files".
void add_csv_filters(Gtk::FileChooser& chooser) {
    add_dialog_csv_filter(chooser);
    auto any = Gtk::FileFilter::create();
    any->set_name(_("Any files"));
    any->add_pattern("*");
    chooser.add_filter(any);
}

}  // namespace

LxMonsterLevelUpPage* LxMonsterLevelUpPage::create(MonsterModule& module, int64_t md_index) {
    // The template is parsed once per run. Each call instantiates a new page bound to the module
    // and md_index.
    static const LocalePatchedGtkTemplate page_template("widget/monster/level_up.ui");
    return page_template.instantiate<LxMonsterLevelUpPage>(module, md_index);
}

LxMonsterLevelUpPage::LxMonsterLevelUpPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder_,
                                           MonsterModule& module_, int64_t md_index)
    : Gtk::Notebook(cobject), module(module_), item_data(md_index), builder(builder_) {
    stats_store = store("stats_store");
    level_up_store = store("level_up_store");
    hmtm_store = store("hmtm_store");
    egg_store = store("egg_store");
    move_names_store = store("move_names_store");
    completion_moves = builder_get_assert<Gtk::EntryCompletion>(builder, "completion_moves");
    graph_box = builder_get_assert<Gtk::Box>(builder, "graph_box");
    graph_stack = builder_get_assert<Gtk::Stack>(builder, "graph_stack");
    graph_fallbck_box = builder_get_assert<Gtk::Box>(builder, "graph_fallbck_box");
    graph_webkit_box = builder_get_assert<Gtk::Box>(builder, "graph_webkit_box");

    auto renderer = [this](const char* id) { return builder_get_assert<Gtk::CellRendererText>(builder, id); };
    // The column numbers match load_stats: 1 experience, 2 HP, 3 attack, 4 special attack, 5
    // defense, 6 special defense. edit_stat checks the same range per column as the type given to
    // catch_overflow here.
    auto stat_handler = [this](int column) {
        return [this, column](const Glib::ustring& path, const Glib::ustring& text) { edit_stat(path, column, text); };
    };
    renderer("stats_exp")->signal_edited().connect(catch_overflow<i32>(stat_handler(1)));
    renderer("stats_hp")->signal_edited().connect(catch_overflow<u16>(stat_handler(2)));
    renderer("stats_atk")->signal_edited().connect(catch_overflow<u8>(stat_handler(3)));
    renderer("stats_sp_atk")->signal_edited().connect(catch_overflow<u8>(stat_handler(4)));
    renderer("stats_def")->signal_edited().connect(catch_overflow<u8>(stat_handler(5)));
    renderer("stats_sp_def")->signal_edited().connect(catch_overflow<u8>(stat_handler(6)));
    renderer("level_up_level")
        ->signal_edited()
        .connect(catch_overflow<u16>(
            [this](const Glib::ustring& path, const Glib::ustring& text) { edit_level_up_level(path, text); }));
    // Move ids are read as u16 in every list, so every list names that range.
    auto move_handler = [this](MoveList list) {
        // A UserValueError from edit_move, such as an id with no move name, is shown as a failure
        // instead of leaving the signal handler.
        return catch_overflow<u16>([this, list](const Glib::ustring& path, const Glib::ustring& text) {
            try {
                edit_move(list, path, text);
            } catch (const lanternox_files::UserValueError&) {
                display_failure(std::current_exception(), _("Error changing the move."));
            }
        });
    };
    renderer("level_up_move")->signal_edited().connect(move_handler(MoveList::LEVEL_UP));
    renderer("hmtm_move")->signal_edited().connect(move_handler(MoveList::HMTM));
    renderer("egg_move")->signal_edited().connect(move_handler(MoveList::EGG));
    // The move-name completion is attached when editing starts, because the entry only exists from
    // then on.
    for (const char* id : {"level_up_move", "hmtm_move", "egg_move"}) {
        renderer(id)->signal_editing_started().connect(
            [this](Gtk::CellEditable* editable, const Glib::ustring&) { attach_completion(editable); });
    }
    auto button = [this](const char* id) { return builder_get_assert<Gtk::Button>(builder, id); };
    button("level_up_add")->signal_clicked().connect([this] { add_move(MoveList::LEVEL_UP); });
    button("hmtm_add")->signal_clicked().connect([this] { add_move(MoveList::HMTM); });
    button("egg_add")->signal_clicked().connect([this] { add_move(MoveList::EGG); });
    button("level_up_remove")->signal_clicked().connect([this] { remove_selected_move(MoveList::LEVEL_UP); });
    button("hmtm_remove")->signal_clicked().connect([this] { remove_selected_move(MoveList::HMTM); });
    button("egg_remove")->signal_clicked().connect([this] { remove_selected_move(MoveList::EGG); });
    button("stats_export")
        ->signal_clicked()
        .connect(sigc::mem_fun(*this, &LxMonsterLevelUpPage::on_stats_export_clicked));
    button("stats_import")
        ->signal_clicked()
        .connect(sigc::mem_fun(*this, &LxMonsterLevelUpPage::on_stats_import_clicked));
    button("open_browser")
        ->signal_clicked()
        .connect(sigc::mem_fun(*this, &LxMonsterLevelUpPage::on_open_browser_clicked));

    // fill_move_names must run before load_moves, because display_name reads move_names.
    // load_stats sets level_bin_entry, which the check below depends on.
    fill_move_names();
    load_stats();
    load_moves();
    init_web_view();
    // level_bin_entry is set only when load_stats found level data. Without it the chart area
    // becomes a label and no render is pending.
    if (!level_bin_entry) {
        replace_with_label(*graph_box, _("This Pokémon has no stats."));
    } else {
        graph_needs_render = true;
    }
    // Connected after the stores are filled, so the handler called from set_current_page sees
    // loaded data.
    switch_page_connection =
        signal_switch_page().connect(sigc::mem_fun(*this, &LxMonsterLevelUpPage::on_level_up_notebook_switch_page));
    set_current_page(remembered_page);
}

LxMonsterLevelUpPage::~LxMonsterLevelUpPage() {
    // Disconnected so that a switch-page signal emitted while the notebook is torn down doesn't
    // reach the handler.
    switch_page_connection.disconnect();
}

Glib::RefPtr<Gtk::ListStore> LxMonsterLevelUpPage::store(const char* id) const {
    return builder_get_assert<Gtk::ListStore>(builder, id);
}

Gtk::TreeView* LxMonsterLevelUpPage::tree(const char* id) const {
    return builder_get_assert<Gtk::TreeView>(builder, id);
}

void LxMonsterLevelUpPage::replace_with_label(Gtk::Box& box, const std::string& text) {
    // Every child is removed, then one shown, managed label is packed to fill the box.
    for (Gtk::Widget* child : box.get_children()) box.remove(*child);
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->show();
    box.pack_start(*label, true, true);
}

// --- Construction ----------------------------------------------------------------------------

void LxMonsterLevelUpPage::fill_move_names() {
    const auto names = module.get_project().get_string_provider()->get_all(StringType::MOVE_NAMES);
    for (size_t i = 0; i < names.size(); ++i) {
        // Row i gets id i and the label "name (iii)", for example move 7 named "Tackle" becomes
        // "Tackle (007)". edit_move reads the number in parentheses back out of this text.
        std::string name = fmt::format("{} ({:03})", names[i], i);
        auto row = *move_names_store->append();
        row.set_value(0, static_cast<int>(i));
        row.set_value(1, Glib::ustring(name));
        // The same label is kept in move_names for display_name and edit_move.
        move_names.emplace(static_cast<uint32_t>(i), std::move(name));
    }
}

bool LxMonsterLevelUpPage::stats_available_for(MonsterModule& module, int64_t md_index) {
    // As load_stats and load_moves decide.
    const int64_t item_index = md_index - 1;
    // Level data is indexed one below the monster index and learnsets at the index itself. So
    // md_index 0 gives item_index -1 and false.
    return item_index >= 0 && static_cast<uint64_t>(item_index) < module.count_m_level_entries() &&
           static_cast<uint64_t>(md_index) < module.get_waza_p().learnsets.size();
}

void LxMonsterLevelUpPage::load_stats() {
    // The level-data index is one below the monster index, so monster index 0 never has stats.
    const int64_t item_index = item_data - 1;
    if (item_index < 0 || static_cast<uint64_t>(item_index) >= module.count_m_level_entries()) {
        replace_with_label(*builder_get_assert<Gtk::Box>(builder, "stats_box"), _("This Pokémon has no stats."));
        // Without level data no chart is drawn and the page counts as lacking stats.
        graph_needs_render = false;
        stats_available = false;
        return;
    }
    level_bin_entry = module.get_m_level_bin_entry(item_index);
    for (size_t i = 0; i < level_bin_entry->levels.size(); ++i) {
        const auto& level = level_bin_entry->levels[i];
        auto row = *stats_store->append();
        // Column 0 holds the 1-based level, which rebuild_stats uses to find the record each row
        // overwrites. All seven columns are stored as strings.
        const std::array<std::string, 7> texts{std::to_string(i + 1),
                                               std::to_string(level.experience_required),
                                               std::to_string(level.hp_growth),
                                               std::to_string(level.attack_growth),
                                               std::to_string(level.special_attack_growth),
                                               std::to_string(level.defense_growth),
                                               std::to_string(level.special_defense_growth)};
        for (int c = 0; c < 7; ++c) row.set_value(c, Glib::ustring(texts[static_cast<size_t>(c)]));
    }
}

void LxMonsterLevelUpPage::load_moves() {
    auto& learnsets = module.get_waza_p().learnsets;
    // A missing learnset turns all three move lists into labels and also clears stats_available,
    // in line with stats_available_for.
    if (item_data < 0 || static_cast<uint64_t>(item_data) >= learnsets.size()) {
        for (const char* id : {"level_up_box", "hmtm_box", "egg_box"}) {
            replace_with_label(*builder_get_assert<Gtk::Box>(builder, id), _("This Pokémon has no moves."));
        }
        stats_available = false;
        return;
    }
    const auto& learnset = learnsets[static_cast<size_t>(item_data)];
    for (const auto& move : learnset.level_up_moves) {
        auto row = *level_up_store->append();
        // Level-up rows are level (string), id (int) and name. HM/TM and egg rows are id and name,
        // which is why edit_move picks the id column per list.
        row.set_value(0, Glib::ustring(std::to_string(move.level_id)));
        row.set_value(1, static_cast<int>(move.move_id));
        row.set_value(2, Glib::ustring(display_name(move.move_id)));
    }
    for (auto [ids, target] :
         {std::pair{&learnset.tm_hm_moves, hmtm_store}, std::pair{&learnset.egg_moves, egg_store}}) {
        for (uint32_t id : *ids) {
            auto row = *target->append();
            row.set_value(0, static_cast<int>(id));
            row.set_value(1, Glib::ustring(display_name(id)));
        }
    }
}

void LxMonsterLevelUpPage::init_web_view() {
    try {
        // Any std::exception from the factory or this setup leaves web_view empty. Possible causes
        // are no web engine in the build, a failed engine start, or no private folder for the
        // file. render_graph then draws an image instead.
        web_view = make_chart_web_view();
        // The file may not be written yet. render_graph reloads the view after every write.
        web_view->load_uri(Glib::filename_to_uri(get_tmp_html_path().string()));
        auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
        scrolled->add(web_view->widget());
        scrolled->show_all();
        graph_webkit_box->pack_start(*scrolled, true, true);
    } catch (const std::exception& error) {
        web_view.reset();
        get_logger("lanternox.module.monster")
            ->warn("Failed loading WebKit, falling back to image. ({})", error.what());
    }
}

std::string LxMonsterLevelUpPage::display_name(uint32_t move_id) const {
    auto found = move_names.find(move_id);
    // An id with no name shows as "?" with the padded id, for example 5 gives "? (005)".
    return found != move_names.end() ? found->second : fmt::format("? ({:03})", move_id);
}

// --- The chart -------------------------------------------------------------------------------

std::filesystem::path LxMonsterLevelUpPage::get_tmp_html_path() {
    // Computed once per run. If the lambda throws, the static stays uninitialised and the next
    // call tries again.
    static const std::filesystem::path path = [] {
        // The user's runtime folder is private to the user; a folder made for this run (also
        // private) serves when it cannot take ours.
        std::filesystem::path folder = std::filesystem::path(g_get_user_runtime_dir()) / "lanternox";
        // Falls back to a fresh temporary folder when the runtime folder can't be made or isn't
        // writable.
        if (g_mkdir_with_parents(folder.c_str(), 0700) != 0 || g_access(folder.c_str(), W_OK) != 0) {
            GError* error = nullptr;
            gchar* made = g_dir_make_tmp("lanternox-XXXXXX", &error);
            if (made == nullptr) {
                std::string message = error ? error->message : "unknown failure";
                if (error) g_error_free(error);
                throw lanternox_files::Error("no private folder for the chart: " + message);
            }
            folder = made;
            g_free(made);
        }
        return folder / "lanternox_graph.html";
    }();
    return path;
}

void LxMonsterLevelUpPage::render_graph() {
    // Cleared first, so a failure below is not retried on every later switch to the chart page.
    graph_needs_render = false;
    if (!level_bin_entry) return;
    ++render_count;
    auto& learnsets = module.get_waza_p().learnsets;
    const lanternox_files::MoveLearnset empty = lanternox_files::WazaPHandler::get_learnset_model({}, {}, {});
    // A monster without a learnset is still charted, with an empty learnset. A negative item_data
    // cast to uint64_t is huge and also takes the empty one.
    const auto& learnset =
        static_cast<uint64_t>(item_data) < learnsets.size() ? learnsets[static_cast<size_t>(item_data)] : empty;
    const auto names = module.get_project().get_string_provider()->get_all(StringType::MOVE_NAMES);
    Gtk::Widget* toplevel = get_toplevel();
    const bool dark = is_dark_theme(toplevel ? *toplevel : static_cast<Gtk::Widget&>(*this));
    // The SVG is built once and serves both the HTML file and the image fallback.
    const std::string svg =
        LevelUpGraphProvider(module.get_entry(static_cast<size_t>(item_data)), *level_bin_entry, learnset, names)
            .provide(std::nullopt, dark, true)
            .render();

    std::string monster_name;
    try {
        // Monster names are indexed by item_data, the same index as the learnsets.
        monster_name = module.get_project().get_string_provider()->get_value(StringType::POKEMON_NAMES,
                                                                             static_cast<size_t>(item_data));
    } catch (const std::exception&) {
        // A name table shorter than the monster data leaves the title without a name.
    }
    // With no monster name, the title starts with a space.
    const std::string html = render_graph_template(monster_name + " " + _("Stats Graph") + " (Lanternox)", svg);
    // Written beside the target and renamed over it, so that a reader never sees half a file.
    const auto path = get_tmp_html_path();
    try {
        // The temporary file is the target name with ".part" appended. A failed write or rename is
        // only logged, so the view keeps showing the last file that was written.
        const auto temporary = std::filesystem::path(path).concat(".part");
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << html;
            // The flush reports a failed write through the stream state, which is checked before
            // the rename.
            if (!out.flush()) throw lanternox_files::Error("could not write " + temporary.string());
        }
        std::filesystem::rename(temporary, path);
    } catch (const std::exception& error) {
        get_logger("lanternox.module.monster")->warn("The chart file could not be written: {}", error.what());
    }

    if (!web_view) {
        const auto children = graph_fallbck_box->get_children();
        // Everything after the box's first child is removed, so the previous image goes and the
        // first child stays.
        for (size_t i = 1; i < children.size(); ++i) graph_fallbck_box->remove(*children[i]);
        fallback_image = nullptr;
        graph_stack->set_visible_child(*graph_fallbck_box);
        GError* error = nullptr;
        RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
        if (handle == nullptr) {
            std::string message = error ? error->message : "unknown failure";
            if (error) g_error_free(error);
            throw lanternox_files::Error("the chart could not be drawn: " + message);
        }
        // At 72 dpi the SVG's own size is taken in pixels. When no intrinsic pixel size can be
        // found, an 800 by 500 canvas is used.
        rsvg_handle_set_dpi(handle, 72);
        gdouble width = 0, height = 0;
        if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) width = 800, height = 500;
        auto surface =
            Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
        {
            auto context = Cairo::Context::create(surface);
            const RsvgRectangle viewport{0, 0, width, height};
            // The handle is released on this failure path as well as after success.
            if (!rsvg_handle_render_document(handle, context->cobj(), &viewport, &error)) {
                std::string message = error ? error->message : "unknown failure";
                if (error) g_error_free(error);
                g_object_unref(handle);
                throw lanternox_files::Error("the chart could not be drawn: " + message);
            }
        }
        g_object_unref(handle);
        surface->flush();
        // The pixbuf is taken from the whole flushed surface, and the image is packed after the
        // kept first child.
        auto pixbuf = Gdk::Pixbuf::create(surface, 0, 0, surface->get_width(), surface->get_height());
        fallback_image = Gtk::make_managed<Gtk::Image>(pixbuf);
        fallback_image->show();
        graph_fallbck_box->pack_start(*fallback_image, true, true);
    } else {
        graph_stack->set_visible_child(*graph_webkit_box);
        // The reload reads the rewritten file, and load_finished stays false until it completes.
        web_view->reload();
    }
}

void LxMonsterLevelUpPage::on_level_up_notebook_switch_page(Gtk::Widget*, guint page_number) {
    remembered_page = static_cast<int>(page_number);
    // Page 0 is the chart page. A render queued while another page was shown happens on the next
    // switch to it.
    if (page_number == 0 && graph_needs_render) render_graph();
}

void LxMonsterLevelUpPage::set_browser_launcher(BrowserLauncher launcher) {
    browser_launcher() = std::move(launcher);
}

void LxMonsterLevelUpPage::on_open_browser_clicked() {
    // Opens whatever render_graph last wrote to the shared chart file.
    const std::string uri = Glib::filename_to_uri(get_tmp_html_path().string());
    if (browser_launcher()) {
        browser_launcher()(uri, parent_window());
    } else {
        show_uri(uri, parent_window());
    }
}

Gtk::Window* LxMonsterLevelUpPage::parent_window() {
    // Null when the page is not inside a window.
    return dynamic_cast<Gtk::Window*>(get_toplevel());
}

// --- Stats -----------------------------------------------------------------------------------

void LxMonsterLevelUpPage::edit_stat(const Glib::ustring& path, int column, const Glib::ustring& text) {
    bool valid = false;
    // Each column is checked against its own range before anything is written. For example "300"
    // in column 3 fails u8 and the edit is dropped silently. Column 0 (the level) and unknown
    // columns are never written here.
    switch (column) {
        case 1:
            valid = i32::from_text(text.raw()).has_value();
            break;
        case 2:
            valid = u16::from_text(text.raw()).has_value();
            break;
        case 3:
        case 4:
        case 5:
        case 6:
            valid = u8::from_text(text.raw()).has_value();
            break;
        default:
            return;
    }
    if (!valid) return;
    auto row = *stats_store->get_iter(path);
    // A path with no row is ignored.
    if (!row) return;
    row.set_value(column, text);
    rebuild_stats();
}

void LxMonsterLevelUpPage::rebuild_stats() {
    if (!level_bin_entry) return;
    auto& levels = level_bin_entry->levels;
    // Each row's column 0 names the record it overwrites, so rows may come in any order. A level
    // outside 1 to the number of records throws, and any records handled before it stay changed in
    // level_bin_entry.
    for (const auto& row : stats_store->children()) {
        const long long level = stored_number<i32>(cell_string(row, 0));
        if (level < 1 || static_cast<size_t>(level) > levels.size()) {
            throw lanternox_files::UserValueError(fmt::format("level {} is not in the level-up data", level));
        }
        auto& record = levels[static_cast<size_t>(level - 1)];
        record.experience_required = stored_number<i32>(cell_string(row, 1));
        record.hp_growth = stored_number<u16>(cell_string(row, 2));
        record.attack_growth = stored_number<u8>(cell_string(row, 3));
        record.special_attack_growth = stored_number<u8>(cell_string(row, 4));
        record.defense_growth = stored_number<u8>(cell_string(row, 5));
        record.special_defense_growth = stored_number<u8>(cell_string(row, 6));
    }
    queue_render_graph();
    // Written back at item_data - 1, the index load_stats read it from.
    module.set_m_level_bin_entry(static_cast<size_t>(item_data - 1), *level_bin_entry);
}

void LxMonsterLevelUpPage::export_csv_to(const std::filesystem::path& file_name) {
    if (!level_bin_entry) return;
    // A failed write (a read-only folder) throws the system's reason.
    lxbase::write_file_atomically(file_name, std::string_view(stats_to_csv(*level_bin_entry)));
}

void LxMonsterLevelUpPage::import_csv_text(std::string_view csv) {
    if (!level_bin_entry) return;
    const auto rows = stats_from_csv(csv);
    if (rows.size() != level_bin_entry->levels.size()) {
        // One CSV row is needed per level. For example 100 levels need exactly 100 rows, or
        // nothing changes.
        throw lanternox_files::UserValueError(_("The CSV must contain one entry per level."));
    }
    try {
        // If refilling fails, the store may be partial, but rebuild_stats has not run, so the
        // module's data is unchanged.
        stats_store->clear();
        for (const auto& record : rows) {
            auto row = *stats_store->append();
            // Each record's seven strings go into the store columns in load_stats order.
            // rebuild_stats then checks them, and a level it rejects throws to the caller.
            for (int c = 0; c < 7; ++c) row.set_value(c, Glib::ustring(record[static_cast<size_t>(c)]));
        }
    } catch (const std::exception& error) {
        display_error(std::current_exception(),
                      _("Warning: The stats view might be corrupted now,\nbut the data in ROM is still unchanged,\n"
                        "simply reload this view!\n") +
                          error.what(),
                      {.error_title = _("Error reading the CSV.")});
        return;
    }
    rebuild_stats();
}

void LxMonsterLevelUpPage::on_stats_export_clicked() {
    const auto chosen = choose_path({.title = _("Save CSV..."),
                                     .action = ChooseAction::SAVE,
                                     .filters = {add_csv_filters},
                                     .parent = parent_window(),
                                     .accept_label = _("_Save"),
                                     .cancel_label = _("_Cancel")});
    if (!chosen) return;
    // Any exception, including the write's, is shown in a dialog instead of leaving the click
    // handler.
    try {
        export_csv_to(lanternox_files::add_extension_if_missing(chosen->string(), "csv"));
    } catch (...) {
        display_failure(std::current_exception(), _("Error saving the CSV."));
    }
}

void LxMonsterLevelUpPage::on_stats_import_clicked() {
    const auto chosen = choose_path({.title = _("Import CSV..."),
                                     .action = ChooseAction::OPEN,
                                     .filters = {add_csv_filters},
                                     .parent = parent_window(),
                                     .accept_label = _("_Open"),
                                     .cancel_label = _("_Cancel")});
    if (!chosen) return;
    try {
        std::ifstream in(*chosen, std::ios::binary);
        if (!in) throw lanternox_files::UserValueError("could not read " + chosen->string());
        std::ostringstream text;
        // The whole file is read as bytes before parsing.
        text << in.rdbuf();
        import_csv_text(text.str());
    } catch (...) {
        display_failure(std::current_exception(), _("Error reading the CSV."), _("Invalid CSV file:"));
    }
}

// --- Moves -----------------------------------------------------------------------------------

void LxMonsterLevelUpPage::attach_completion(Gtk::CellEditable* editable) {
    // Only entry editables take a completion; any other editable is left alone.
    if (auto* entry = dynamic_cast<Gtk::Entry*>(editable)) entry->set_completion(completion_moves);
}

void LxMonsterLevelUpPage::edit_level_up_level(const Glib::ustring& path, const Glib::ustring& text) {
    // A level that is not a valid u16 is dropped silently. The store keeps its row order even
    // though the learnset is sorted by level.
    if (!u16::from_text(text.raw())) return;
    auto row = *level_up_store->get_iter(path);
    if (!row) return;
    row.set_value(0, text);
    rebuild_level_up();
}

void LxMonsterLevelUpPage::edit_move(MoveList list, const Glib::ustring& path, const Glib::ustring& text) {
    // match_continuous anchors at the start and the greedy leading .* backtracks to the last
    // parenthesised number. "Tackle (007)" yields 007, so move 7. Text with no "(digits)" is
    // ignored.
    static const std::regex MOVE_NAME_PATTERN(R"(.*\((\d+)\).*)");
    std::smatch match;
    const std::string raw = text.raw();
    if (!std::regex_search(raw, match, MOVE_NAME_PATTERN, std::regex_constants::match_continuous)) return;
    const auto move_id = u16::from_text(match[1].str());
    if (!move_id) return;
    auto found = move_names.find(*move_id);
    // A number that fits u16 but has no move name throws, which the handler shows as an error.
    if (found == move_names.end()) throw lanternox_files::UserValueError(_("No move with this ID found."));
    // Level-up rows hold the id in column 1 and the others in column 0. The name is always in the
    // column after the id.
    const int id_column = list == MoveList::LEVEL_UP ? 1 : 0;
    auto target = list == MoveList::LEVEL_UP ? level_up_store : list == MoveList::HMTM ? hmtm_store : egg_store;
    auto row = *target->get_iter(path);
    if (!row) return;
    row.set_value(id_column + 1, Glib::ustring(found->second));
    row.set_value(id_column, static_cast<int>(*move_id));
    rebuild(list);
}

void LxMonsterLevelUpPage::add_move(MoveList list) {
    if (list == MoveList::LEVEL_UP) {
        // A new level-up move starts at level 1 with move 0. HM/TM and egg rows start with move 0.
        auto row = *level_up_store->append();
        row.set_value(0, Glib::ustring("1"));
        row.set_value(1, 0);
        row.set_value(2, Glib::ustring(display_name(0)));
    } else {
        auto row = *(list == MoveList::HMTM ? hmtm_store : egg_store)->append();
        row.set_value(0, 0);
        row.set_value(1, Glib::ustring(display_name(0)));
    }
    rebuild(list);
}

void LxMonsterLevelUpPage::remove_selected_move(MoveList list) {
    const char* id = list == MoveList::LEVEL_UP ? "level_up_tree" : list == MoveList::HMTM ? "hmtm_tree" : "egg_tree";
    auto target = list == MoveList::LEVEL_UP ? level_up_store : list == MoveList::HMTM ? hmtm_store : egg_store;
    auto selected = tree(id)->get_selection()->get_selected();
    // With nothing selected, the list is still rebuilt unchanged from the store.
    if (selected) target->erase(selected);
    rebuild(list);
}

void LxMonsterLevelUpPage::rebuild(MoveList list) {
    if (list == MoveList::LEVEL_UP) {
        rebuild_level_up();
    } else {
        rebuild_id_list(list);
    }
}

void LxMonsterLevelUpPage::rebuild_level_up() {
    auto& learnsets = module.get_waza_p().learnsets;
    // A monster without a learnset has nothing to write back.
    if (item_data < 0 || static_cast<uint64_t>(item_data) >= learnsets.size()) return;
    std::vector<lanternox_files::LevelUpMove> moves;
    for (const auto& row : level_up_store->children()) {
        // Built from column 1 (the move id) and column 0 (the level).
        moves.push_back({static_cast<uint16_t>(cell_int(row, 1)), stored_number<u16>(cell_string(row, 0))});
    }
    // The sort is stable, so moves at one level keep their row order. For example rows at levels
    // 5, 1, 5 become 1, 5, 5 with the two level-5 moves in their original order.
    std::stable_sort(moves.begin(), moves.end(), [](const auto& a, const auto& b) { return a.level_id < b.level_id; });
    learnsets[static_cast<size_t>(item_data)].level_up_moves = std::move(moves);
    // Level-up moves appear in the chart, so a redraw is queued. The HM/TM and egg rebuild queues
    // none.
    queue_render_graph();
    module.mark_waza_as_modified(static_cast<size_t>(item_data));
}

void LxMonsterLevelUpPage::rebuild_id_list(MoveList list) {
    auto& learnsets = module.get_waza_p().learnsets;
    if (item_data < 0 || static_cast<uint64_t>(item_data) >= learnsets.size()) return;
    std::vector<uint32_t> ids;
    for (const auto& row : (list == MoveList::HMTM ? hmtm_store : egg_store)->children()) {
        // The ids are read back from the int column 0 that load_moves and edit_move fill.
        ids.push_back(static_cast<uint32_t>(cell_int(row, 0)));
    }
    auto& learnset = learnsets[static_cast<size_t>(item_data)];
    (list == MoveList::HMTM ? learnset.tm_hm_moves : learnset.egg_moves) = std::move(ids);
    module.mark_waza_as_modified(static_cast<size_t>(item_data));
}

}  // namespace lanternox::monster
