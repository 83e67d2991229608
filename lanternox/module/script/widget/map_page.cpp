/*
 * Builds the page for one map's script folder from a template, puts the map's name into its title
 * and description, and turns three buttons into requests to the script module for an enter, acting
 * or sub scene. The enter button is disabled whenever the map already has an enter scene: at
 * construction when get_subnodes reports one, and after a successful add. Acting and sub scenes
 * share one path: a prompt in the template's generic input dialog, lowercasing, a length check,
 * then the module call. A UserValueError from the module is shown in a modal error box and leaves
 * the page as it was.
 */
#include "lanternox/module/script/widget/map_page.h"

#include <gtk/gtk.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/locale/locale_languages.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/text_input_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/script/module.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::script {

using lanternox_files::_;

namespace {

// The longest scene name accepted, counted in characters of the lowercased Glib::ustring, not in
// bytes.
constexpr size_t SCENE_NAME_MAX = 8;

// Blocks until the user presses OK; the box is modal to the main window when there is one, and
// `success` only selects the success style of the dialog.
void show_box(Gtk::MessageType type, const std::string& text, bool success = false) {
    LanternoxMessageDialog box(main_window_or_null(), Gtk::DIALOG_MODAL, type, Gtk::BUTTONS_OK, text,
                               {.is_success = success});
    box.run();
}

// Translates the pattern, then puts `value` in place of its {} placeholder; the untranslated
// pattern is passed alongside the translated one.
std::string fill_map_name(const char* text, const std::string& value) {
    return lanternox_files::vformat_named(_(text), text, fmt::make_format_args(value));
}

}  // namespace

// The template is loaded once per process, the first time this runs; each call then makes a new
// page from it.
LxScriptMapPage* LxScriptMapPage::create(ScriptModule& module, const ItemData& item_data) {
    static const LocalePatchedGtkTemplate page_template("widget/script/map.ui");
    return page_template.instantiate<LxScriptMapPage>(module, item_data);
}

LxScriptMapPage::LxScriptMapPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                 ScriptModule& module_, const ItemData& item_data)
    : Gtk::Box(cobject), module(module_), name(item_data.as_text()) {
    auto* title = builder_get_assert<Gtk::Label>(builder, "title");
    auto* desc = builder_get_assert<Gtk::Label>(builder, "desc");
    btn_add_enter = builder_get_assert<Gtk::Button>(builder, "btn_add_enter");
    auto* btn_add_acting = builder_get_assert<Gtk::Button>(builder, "btn_add_acting");
    auto* btn_add_sub = builder_get_assert<Gtk::Button>(builder, "btn_add_sub");
    builder_get_assert(builder, "generic_input_dialog", generic_input_dialog);
    builder_get_assert(builder, "generic_input_dialog_label", generic_input_dialog_label);
    builder_get_assert(builder, "generic_input_dialog_entry", generic_input_dialog_entry);

    // The title and description are translated when filled in; gettext_noop only marks the
    // description for extraction.
    title->set_text(fill_map_name("Script Scenes for \"{}\"", name));
    const char* description = gettext_noop(
        "This section contains all scenes for the map {}.\n\n"
        "\"Enter (sse)\" contains the scene that is loaded when the map is entered\nby the player by \"walking into "
        "it\" (if applicable).\n\n"
        "\"Acting (ssa)\" contains the scenes used for cutscenes.\nThe player can usually not move the character in "
        "these scenes.\n\n"
        "\"Sub (sss)\" contains scenes that can be loaded on on top of the \"Enter\" scene,\ndepending on the current "
        "story progress.");
    desc->set_text(fill_map_name(description, name));

    // Only the enter result is used here; the acting and sub results decide nothing on this page.
    const auto [enter, acting, sub] = module.get_subnodes(name);
    if (enter) btn_add_enter->set_sensitive(false);

    btn_add_enter->signal_clicked().connect(sigc::mem_fun(*this, &LxScriptMapPage::on_btn_add_enter_clicked));
    btn_add_acting->signal_clicked().connect(sigc::mem_fun(*this, &LxScriptMapPage::on_btn_add_acting_clicked));
    btn_add_sub->signal_clicked().connect(sigc::mem_fun(*this, &LxScriptMapPage::on_btn_add_sub_clicked));
}

LxScriptMapPage::~LxScriptMapPage() {
    on_self_destroy();
}

void LxScriptMapPage::on_self_destroy() {
    safe_destroy(generic_input_dialog);
    generic_input_dialog = nullptr;
}

// On failure the button stays sensitive so the user can try again; only a successful add disables
// it.
void LxScriptMapPage::on_btn_add_enter_clicked() {
    try {
        module.add_scene_enter(name);
    } catch (const lanternox_files::UserValueError& error) {
        show_box(Gtk::MESSAGE_ERROR, _("Could not add the scene: ") + error.what());
        return;
    }
    show_box(Gtk::MESSAGE_INFO, _("Scene added successfully"), true);
    btn_add_enter->set_sensitive(false);
}

void LxScriptMapPage::on_btn_add_acting_clicked() {
    add_named_scene(true);
}

void LxScriptMapPage::on_btn_add_sub_clicked() {
    add_named_scene(false);
}

// `acting` chooses between the module's acting and sub calls; everything else is the same for both
// kinds.
void LxScriptMapPage::add_named_scene(bool acting) {
    const auto [response, entered] =
        ask_text({*generic_input_dialog, *generic_input_dialog_label, *generic_input_dialog_entry},
                 main_window_or_null(), _("Scene Name (without file extension)"), _("Create Scene"));
    // Cancelling or closing the prompt returns silently, with no box.
    if (response != Gtk::RESPONSE_OK) return;
    const Glib::ustring scene_name = Glib::ustring(entered).lowercase();
    // For example, "Intro" becomes "intro" and passes with 5 characters, while an empty entry or
    // one of 9 characters is refused before the module is called.
    if (scene_name.size() < 1 || scene_name.size() > SCENE_NAME_MAX) {
        show_box(Gtk::MESSAGE_ERROR, _("The length of the scene name must be between 1-8 characters."));
        return;
    }
    try {
        if (acting) {
            module.add_scene_acting(name, scene_name.raw());
        } else {
            module.add_scene_sub(name, scene_name.raw());
        }
    } catch (const lanternox_files::UserValueError& error) {
        show_box(Gtk::MESSAGE_ERROR, _("Could not add the scene: ") + error.what());
        return;
    }
    // Unlike the enter path, no button changes state after the add.
    show_box(Gtk::MESSAGE_INFO, _("Scene added successfully"), true);
}

}  // namespace lanternox::script
