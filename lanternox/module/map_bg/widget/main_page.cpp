/*
 * Drives the "Map Backgrounds" page: it builds the page from its template, wires the add button to
 * a name prompt, then checks the entered name and creates a new background. A new background is
 * three files (palette, map and chunk data) copied from the empty defaults in the data directory,
 * plus an entry in the background list. Errors and success are both reported in modal message
 * boxes over the page's window. The template's input dialog is a separate top-level that the page
 * destroys when it goes.
 */
#include "lanternox/module/map_bg/widget/main_page.h"

#include <glibmm/ustring.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "base/read_file.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/text_input_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/map_bg/module.h"
#include "lanternox_files/bg_list/bg_list.h"
#include "lanternox_files/bma/bma_handler.h"
#include "lanternox_files/bpc/bpc_handler.h"
#include "lanternox_files/bpl/bpl_handler.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::map_bg {

using lanternox_files::_;

namespace {

// Longest name of a new map background, in characters.
constexpr Glib::ustring::size_type MAX_NAME_LENGTH = 8;

}  // namespace

LxMapBgMainPage* LxMapBgMainPage::create(MapBgModule& module, const ItemData& item_data) {
    // The template is a function-local static, so it is loaded on the first call and reused by
    // every later page.
    static const LocalePatchedGtkTemplate page_template("widget/map_bg/main.ui");
    return page_template.instantiate<LxMapBgMainPage>(module, item_data);
}

LxMapBgMainPage::LxMapBgMainPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                 MapBgModule& module_, const ItemData& item_data_)
    : Gtk::Box(cobject), module(module_), item_data(item_data_) {
    btn_add = builder_get_assert<Gtk::Button>(builder, "btn_add");
    builder_get_assert(builder, "generic_input_dialog", generic_input_dialog);
    builder_get_assert(builder, "generic_input_dialog_label", generic_input_dialog_label);
    builder_get_assert(builder, "generic_input_dialog_entry", generic_input_dialog_entry);
    btn_add->signal_clicked().connect(sigc::mem_fun(*this, &LxMapBgMainPage::on_btn_add_clicked));
}

// The input dialog is not a child of the page, so it has to be destroyed here explicitly or it
// would outlive the page.
LxMapBgMainPage::~LxMapBgMainPage() {
    on_self_destroy();
}

void LxMapBgMainPage::on_self_destroy() {
    safe_destroy(generic_input_dialog);
    // Cleared so the pointer no longer names the destroyed dialog.
    generic_input_dialog = nullptr;
}

// The main window comes first; otherwise the page's own top-level is used only if it is a real
// window, so a page not yet placed in a window gives null.
Gtk::Window* LxMapBgMainPage::parent_window() {
    if (Gtk::Window* main = main_window_or_null()) return main;
    auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
    return top && top->get_is_toplevel() ? top : nullptr;
}

void LxMapBgMainPage::show_message(int message_type, const std::string& text, bool is_success) {
    // The int is cast straight to Gtk::MessageType, so callers pass the Gtk::MESSAGE_* values.
    LanternoxMessageDialog box(parent_window(), Gtk::DIALOG_MODAL, static_cast<Gtk::MessageType>(message_type),
                               Gtk::BUTTONS_OK, text, {.is_success = is_success});
    box.run();
}

void LxMapBgMainPage::on_btn_add_clicked() {
    const auto [response, entered] =
        ask_text({*generic_input_dialog, *generic_input_dialog_label, *generic_input_dialog_entry}, parent_window(),
                 _("Map Background Name"), _("Create Background"));
    // Cancelling or closing the prompt leaves the project unchanged.
    if (response != Gtk::RESPONSE_OK) return;
    add_map_background(entered);
}

void LxMapBgMainPage::add_map_background(const std::string& entered) {
    // Files use the lowercased name and the list uses it uppercased: for example, "Town01" gives
    // files "town01.bpl", "town01.bma" and "town01.bpc" and the list entry "TOWN01".
    const Glib::ustring name = Glib::ustring(entered).lowercase();
    const std::string list_name = name.uppercase().raw();
    // length() counts characters, not bytes, because name is a Glib::ustring.
    if (name.length() < 1 || name.length() > MAX_NAME_LENGTH) {
        show_message(Gtk::MESSAGE_ERROR, _("The length of the map background name must be between 1-8 characters."));
        return;
    }
    // The name becomes ROM paths and a list entry, which hold printable ASCII without slashes.
    if (!lanternox_files::BgList::is_valid_name(list_name)) {
        show_message(Gtk::MESSAGE_ERROR,
                     _("The map background name may only contain letters, digits and punctuation: no spaces, no "
                       "\"/\" or \"\\\" and no control characters."));
        return;
    }
    const std::string base = std::string(MAP_BG_PATH) + name.raw();
    RomProject& project = module.get_project();
    // The name is refused if any one of the three files already exists, even when the other two
    // are missing.
    if (project.file_exists(base + ".bpl") || project.file_exists(base + ".bpc") ||
        project.file_exists(base + ".bma")) {
        show_message(Gtk::MESSAGE_ERROR, _("A map background with this name already exists."));
        return;
    }
    using namespace lanternox_files;
    try {
        // The default models are read before the first file is made.
        const auto bpl = FileType::BPL.deserialize(lxbase::read_file(data_dir() / "empty.bpl"));
        const auto bma = FileType::BMA.deserialize(lxbase::read_file(data_dir() / "empty.bma"));
        const auto bpc = FileType::BPC.deserialize(lxbase::read_file(data_dir() / "empty.bpc"));
        project.create_new_file(base + ".bpl", *bpl, FileType::BPL);
        project.create_new_file(base + ".bma", *bma, FileType::BMA);
        project.create_new_file(base + ".bpc", *bpc, FileType::BPC);
        // The list entry is added only after all three files have been created.
        module.add_map(list_name);
    } catch (...) {
        // On any exception the failure is shown and the success message is skipped.
        display_failure(std::current_exception(), _("Error adding the map background."));
        return;
    }
    show_message(Gtk::MESSAGE_INFO, _("Map background added successfully"), true);
}

}  // namespace lanternox::map_bg
