// The scene page's lists of files: the scene's scripts with their tools, the map's other scenes,
// and export and import of the scene as XML.

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/treeview.h>

#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>

#include <pugixml.hpp>

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/read_file.h"

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/project/file_filters.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/text_input_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/script/module.h"
#include "lanternox/module/script/widget/ssa_page.h"
#include "lanternox/module/script/widget/ssa_page_helpers.h"
#include "lanternox/module/script/widget/ssa_page_stores.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/paths.h"
#include "lanternox_files/ssa/ssa_xml.h"
#include "lanternox_files/ssb/script_files.h"

namespace lanternox::script {

using lanternox_files::_;
using ssa_page_detail::file_shortname;

namespace {

// Script numbers fill the two characters before the extension, so 99 is the largest.
constexpr int MAX_SCRIPT_NUMBER = 99;

// The text as a whole number (an optional sign, then digits only), or nothing.
std::optional<long long> parse_script_number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    size_t used = 0;
    try {
        const long long value = std::stoll(text, &used, 10);
        // Trailing characters reject the text: "12a" stops after 2 of 3 characters and yields
        // nothing.
        if (used != text.size()) return std::nullopt;
        return value;
    } catch (const std::out_of_range&) {
        // Digits beyond the range are still a whole number, just not a usable one.
        const size_t start = (text[0] == '-' || text[0] == '+') ? 1 : 0;
        if (start == text.size()) return std::nullopt;
        // std::stoll throws out_of_range even with junk after the digits, so the whole text is
        // checked: "99999999999999999999x" yields nothing.
        for (size_t i = start; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
        }
        return text[0] == '-' ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    } catch (const std::exception&) {
        // Covers invalid_argument, as for "abc" or a lone "+".
        return std::nullopt;
    }
}

}  // namespace

void LxScriptSsaPage::init_file_lists() {
    ssa_scripts = builder_get_assert<Gtk::TreeView>(builder, "ssa_scripts");
    ssa_scenes = builder_get_assert<Gtk::TreeView>(builder, "ssa_scenes");

    auto name_column = [](Gtk::TreeView& view, const auto& column) {
        auto* renderer = Gtk::manage(new Gtk::CellRendererText());
        auto* view_column = Gtk::manage(new Gtk::TreeViewColumn(_("Name"), *renderer));
        view_column->add_attribute(*renderer, "text", column);
        view_column->set_resizable(true);
        view.append_column(*view_column);
    };
    const auto& sc = stores->script_columns;
    ssa_scripts->set_model(stores->scripts);
    name_column(*ssa_scripts, sc.short_name);
    // Both columns come from item_data->scripts; the file_name column is what the edit tool joins
    // to the map's script directory.
    for (const auto& script : item_data->scripts) {
        auto row = *stores->scripts->append();
        row[sc.file_name] = script;
        row[sc.short_name] = file_shortname(script);
    }
    // Connected before the default handler and returning false, so the press still selects the
    // row; by the double press the first press has already selected it, which the edit handler
    // reads.
    ssa_scripts->signal_button_press_event().connect(
        [this](GdkEventButton* event) {
            if (event->type == GDK_2BUTTON_PRESS) on_tool_script_edit_clicked();
            return false;
        },
        false);

    const auto& nc = stores->scene_columns;
    ssa_scenes->set_model(stores->scenes);
    name_column(*ssa_scenes, nc.name);
    const std::string own_name = file_shortname(filename);
    std::optional<Gtk::TreeModel::iterator> own_row;
    for (const auto& scene : module.get_scenes_for_map(mapname)) {
        auto row = stores->scenes->append();
        (*row)[nc.name] = file_shortname(scene);
        // Only the first scene whose short name equals this page's own is remembered for
        // selection.
        if (file_shortname(scene) == own_name && !own_row) own_row = row;
    }
    ssa_scenes->get_selection()->signal_changed().connect([this] { on_ssa_scenes_selection_changed(); });
    // Sends no request: the fill runs with events suppressed.
    if (own_row) ssa_scenes->get_selection()->select(*own_row);

    auto connect_tool = [this](const char* id, const std::function<void()>& handler) {
        auto* button = builder_get_assert<Gtk::ToolButton>(builder, id);
        button->signal_clicked().connect(handler);
    };
    connect_tool("tool_script_add", [this] { on_tool_script_add_clicked(); });
    connect_tool("tool_script_edit", [this] { on_tool_script_edit_clicked(); });
    connect_tool("tool_script_remove", [this] { on_tool_script_remove_clicked(); });
    connect_tool("tool_scene_export", [this] { on_tool_scene_export_clicked(); });
    connect_tool("tool_scene_import", [this] { on_tool_scene_import_clicked(); });
}

// --- Scripts ---------------------------------------------------------------------------------

void LxScriptSsaPage::on_tool_script_edit_clicked() {
    auto selected = ssa_scripts->get_selection()->get_selected();
    if (!selected) return;
    const Glib::ustring file = selected->get_value(stores->script_columns.file_name);
    // The script is addressed as SCRIPT_DIR/mapname/file, with the file name as the list stores
    // it.
    ScriptModule::open_script(std::string(lanternox_files::SCRIPT_DIR) + "/" + mapname + "/" + file.raw());
}

void LxScriptSsaPage::on_tool_script_add_clicked() {
    if (type == "ssa") {
        show_error(_("Acting scenes must have exactly one script assigned to them."));
        return;
    }
    ensure_dialogs();
    Gtk::Label* input_label = nullptr;
    Gtk::Entry* input_entry = nullptr;
    // These widgets exist only after ensure_dialogs() built the dialogs into the builder.
    builder_get_assert(builder, "generic_input_dialog_label", input_label);
    builder_get_assert(builder, "generic_input_dialog_entry", input_entry);
    const auto [response, text] = ask_text({*generic_input_dialog, *input_label, *input_entry}, main_window_or_null(),
                                           _("Script Number"), _("Create Script"));
    if (response != Gtk::RESPONSE_OK) return;
    const auto number = parse_script_number(text);
    if (!number) {
        show_error(_("Please enter a valid number."));
        return;
    }
    // Worked example: "0" and "100" parse but are refused here; "7" passes.
    if (*number < 1 || *number > MAX_SCRIPT_NUMBER) {
        show_error(_("Please enter a valid number between 1 and 99."));
        return;
    }
    // Three bytes hold two digits and the terminator; with the number in 1..99, "%02d" gives e.g.
    // "07" for 7.
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02d", static_cast<int>(*number));
    // The scene's path less its extension, then the number: enter.sse gives enter07.ssb.
    const std::string stem = filename.size() >= 4 ? filename.substr(0, filename.size() - 4) : filename;
    const std::string path = stem + digits + lanternox_files::SSB_EXT;
    auto& project = module.get_project();
    // An existing file is never overwritten; the check comes before the script module creates the
    // file.
    if (project.file_exists(path)) {
        show_error(_("This script already exists."));
        return;
    }
    module.create_script_file(path);

    const std::string short_name = file_shortname(path);
    const auto& sc = stores->script_columns;
    auto row = *stores->scripts->append();
    // The short name goes into both columns, matching what item_data->scripts holds for later
    // lookups.
    row[sc.file_name] = short_name;
    row[sc.short_name] = short_name;
    ScriptModule::notify_script_added(path, mapname, type, file_shortname(filename));
    auto choice = *stores->script_choices->append();
    // The choice's id is the parsed number, the same value scene_script_number gives for this file
    // in a non-acting scene.
    choice[stores->choice_columns.id] = static_cast<int>(*number);
    choice[stores->choice_columns.label] = short_name;
    // Added to the item data so later event dialogs and script lists include the new script.
    item_data->scripts.push_back(short_name);
    mark_modified();
}

void LxScriptSsaPage::on_tool_script_remove_clicked() {
    show_error(type == "ssa" ? _("Acting scenes must have exactly one script assigned to them.")
                             : _("Not implemented."));
}

// Modal: run() blocks until the user closes the box, which is then hidden.
void LxScriptSsaPage::show_error(const std::string& text) {
    LanternoxMessageDialog box(main_window_or_null(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, text);
    box.run();
    box.hide();
}

// --- Scenes ----------------------------------------------------------------------------------

void LxScriptSsaPage::on_ssa_scenes_selection_changed() {
    if (suppress_events) return;
    auto selected = ssa_scenes->get_selection()->get_selected();
    if (!selected) return;
    const std::string name = selected->get_value(stores->scene_columns.name).raw();
    // The last three characters of the short name choose the request; names with other endings
    // open nothing.
    const std::string ext = name.size() >= 3 ? name.substr(name.size() - 3) : "";
    auto& project = module.get_project();
    if (ext == "sse") {
        // An sse request carries only the map name, while ssa and sss requests pair it with the
        // scene's name.
        project.request_open(OpenRequest(REQUEST_TYPE_SCENE_SSE, ItemData(mapname)));
    } else if (ext == "ssa") {
        project.request_open(OpenRequest(REQUEST_TYPE_SCENE_SSA, ItemData::pair(ItemData(mapname), ItemData(name))));
    } else if (ext == "sss") {
        project.request_open(OpenRequest(REQUEST_TYPE_SCENE_SSS, ItemData::pair(ItemData(mapname), ItemData(name))));
    }
}

// --- XML -------------------------------------------------------------------------------------

void LxScriptSsaPage::on_tool_scene_export_clicked() {
    const auto chosen = choose_path({.title = _("Export scene as..."),
                                     .action = ChooseAction::SAVE,
                                     .filters = {add_dialog_xml_filter},
                                     .parent = main_window_or_null()});
    if (chosen) {
        // A missing ".xml" is added to the chosen name before writing.
        export_to(lanternox_files::add_extension_if_missing(chosen->string(), "xml"));
        return;
    }
    LanternoxMessageDialog box(main_window_or_null(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK,
                               _("Export was canceled."));
    box.set_position(Gtk::WIN_POS_CENTER);
    box.run();
    box.hide();
}

// The scene is serialised into a pugixml document, prettified and written atomically; any failure
// is shown to the user and not rethrown, so the scene itself never changes.
void LxScriptSsaPage::export_to(const std::string& file_name) {
    try {
        pugi::xml_document document;
        const pugi::xml_node scene = lanternox_files::ssa_to_xml(*ssa, document);
        lxbase::write_file_atomically(file_name, lanternox_files::ssa_xml::prettify(scene));
    } catch (...) {
        display_failure(std::current_exception(), _("Error exporting the scene."));
    }
}

void LxScriptSsaPage::on_tool_scene_import_clicked() {
    const auto chosen = choose_path({.title = _("Import scene from..."),
                                     .action = ChooseAction::OPEN,
                                     .filters = {add_dialog_xml_filter},
                                     .parent = main_window_or_null()});
    if (chosen) import_from(chosen->string());
}

void LxScriptSsaPage::import_from(const std::string& file_name) {
    try {
        const std::string content = lxbase::read_text_file(file_name);
        // Drawing stops once the file has been read and stays off if the import succeeds, since
        // the page may be replaced.
        drawer->drawing_is_active = false;
        pugi::xml_document document;
        const pugi::xml_parse_result parsed =
            document.load_buffer(content.data(), content.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!parsed) {
            // A parse failure becomes a FormatError so the same catch below shows it with the
            // parser's description.
            throw lxbase::FormatError("XML", std::string("The file is not valid XML: ") + parsed.description());
        }
        // Replaces the scene only when the whole file could be read; it marks the scene and
        // reloads the shown view itself, which may replace this page: nothing follows.
        module.import_from_xml(mapname, type, filename, document.document_element());
    } catch (...) {
        display_failure(std::current_exception(), _("Error importing the scene."));
        // The scene is unchanged: draw it again.
        drawer->drawing_is_active = true;
        queue_canvas_redraw();
    }
}

}  // namespace lanternox::script
