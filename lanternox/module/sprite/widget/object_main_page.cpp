/*
 * Builds the root page of the object sprites from its UI template and lets the user add a new,
 * empty object sprite by name. Clicking the add button asks for a name in the page's own input
 * dialog, lower-cases it, checks its length and characters, and refuses a name whose file already
 * exists in the ground folder. Otherwise it creates that file from the bundled empty WAN and
 * registers the file name with the sprite module. The input dialog belongs to the page and is
 * destroyed with it.
 */
#include "lanternox/module/sprite/widget/object_main_page.h"

#include <glibmm/ustring.h>
#include <gtk/gtk.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/ui/locale_patched_gtk_template.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/text_input_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/sprite/module.h"
#include "base/read_file.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::sprite {

using lanternox_files::_;

namespace {

// Counted in characters of the lower-cased name, not in bytes.
constexpr size_t MAX_NAME_LENGTH = 10;

// Names become ROM paths: lower-case letters, digits and "_" only.
bool name_characters_allowed(const std::string& name) {
    // Checks each byte, so any byte of a multi-byte UTF-8 character fails; the name is already
    // lower-cased, so ASCII capitals have become allowed letters by now.
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    // An empty name passes here; the length check in on_btn_add_clicked refuses it first.
    return true;
}

void show_error(const std::string& text) {
    LanternoxMessageDialog box(main_window_or_null(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, text);
    box.run();
}

}  // namespace

LxSpriteObjectMainPage* LxSpriteObjectMainPage::create(SpriteModule& module, const ItemData& item_data) {
    // The template is parsed once, on the first call; each call still instantiates a fresh page
    // from it.
    static const LocalePatchedGtkTemplate page_template("widget/sprite/object_main.ui");
    return page_template.instantiate<LxSpriteObjectMainPage>(module, item_data);
}

LxSpriteObjectMainPage::LxSpriteObjectMainPage(BaseObjectType* cobject, const Glib::RefPtr<Gtk::Builder>& builder,
                                               SpriteModule& module_, const ItemData&)
    : Gtk::Box(cobject), module(module_) {
    auto* btn_add = builder_get_assert<Gtk::Button>(builder, "btn_add");
    // The dialog is kept by pointer and destroyed by the page in on_self_destroy.
    builder_get_assert(builder, "generic_input_dialog", generic_input_dialog);
    builder_get_assert(builder, "generic_input_dialog_label", generic_input_dialog_label);
    builder_get_assert(builder, "generic_input_dialog_entry", generic_input_dialog_entry);
    btn_add->signal_clicked().connect(sigc::mem_fun(*this, &LxSpriteObjectMainPage::on_btn_add_clicked));
}

LxSpriteObjectMainPage::~LxSpriteObjectMainPage() {
    on_self_destroy();
}

void LxSpriteObjectMainPage::on_self_destroy() {
    safe_destroy(generic_input_dialog);
    // Cleared so the page keeps no pointer to a destroyed dialog.
    generic_input_dialog = nullptr;
}

void LxSpriteObjectMainPage::on_btn_add_clicked() {
    auto [response, entered] =
        ask_text({*generic_input_dialog, *generic_input_dialog_label, *generic_input_dialog_entry},
                 main_window_or_null(), _("Sprite Name"), _("Create Object Sprite"));
    // Cancelling or closing the dialog ends here with nothing created.
    if (response != Gtk::RESPONSE_OK) return;
    const std::string name = Glib::ustring(entered).lowercase().raw();
    // Example: "abcdefghijk" has 11 characters and is refused; "tree_1" has 6 and goes on to the
    // character check.
    const size_t length = Glib::ustring(name).size();
    if (length < 1 || length > MAX_NAME_LENGTH) {
        show_error(_("The length of the sprite name must be between 1-10 characters."));
        return;
    }
    if (!name_characters_allowed(name)) {
        show_error(_("The sprite name may only contain the letters a-z, digits and \"_\"."));
        return;
    }
    const std::string file_name = name + "." + WAN_FILE_EXT;
    const std::string path = std::string(GROUND_DIR) + "/" + file_name;
    RomProject& project = module.get_project();
    // Checked before anything is written, so an existing sprite of that name is never overwritten.
    if (project.file_exists(path)) {
        show_error(_("A sprite with this name already exists."));
        return;
    }
    // The file must exist in the project before add_wan registers its name.
    project.create_file_manually(path, lxbase::read_file(data_dir() / "empty.wan"));
    module.add_wan(file_name);
    LanternoxMessageDialog done(main_window_or_null(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
                                _("Object sprite added successfully"), {.is_success = true});
    done.run();
}

}  // namespace lanternox::sprite
