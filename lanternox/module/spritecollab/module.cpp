/*
 * Opens the SpriteCollab browser and applies downloaded portraits or sprites to the Pokémon opened
 * in the main window. Each apply looks up the current project's monster, portrait and sprite
 * modules and takes the opened monster's md index. It checks that the target index is supported,
 * stores the data, then posts a reload of the shown view and reports success. A refusal or failure
 * is shown to the user and makes the apply return false. Portraits reach the portrait module
 * through a temporary PNG file. Sprites are fetched through a client session and stored with their
 * sprite index, shadow size and sprconf names.
 */
#include "lanternox/module/spritecollab/module.h"

#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <memory>

#include "image/image.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/tasks/main_loop.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/portrait/module.h"
#include "lanternox/module/sprite/module.h"
#include "lanternox/module/spritecollab/widget/browser_page.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/md/shadow_size.h"
#include "lanternox_files/spritecollab/spritecollab_client.h"
#include "lanternox_files/wan/wan_file.h"

namespace lanternox::spritecollab {

namespace {

namespace fs = std::filesystem;
namespace sc = lanternox_files::spritecollab;
using lanternox_files::_;

// The modules of the current project that the apply operations store through; null members when
// there is no project or it lacks one of them.
struct TargetModules {
    // Holding the project keeps it alive while the raw module pointers below are used.
    std::shared_ptr<RomProject> project;
    monster::MonsterModule* monster = nullptr;
    portrait::PortraitModule* portrait = nullptr;
    sprite::SpriteModule* sprite = nullptr;
};

TargetModules current_modules() {
    TargetModules modules;
    modules.project = RomProject::get_current();
    if (!modules.project) return modules;
    // A get_module that throws a std::exception becomes null; dynamic_cast of null, or of a module
    // of another type, also yields null.
    auto find = [&](const char* name) -> AbstractModule* {
        try {
            return modules.project->get_module(name).get();
        } catch (const std::exception&) {
            return nullptr;
        }
    };
    modules.monster = dynamic_cast<monster::MonsterModule*>(find("monster"));
    modules.portrait = dynamic_cast<portrait::PortraitModule*>(find("portrait"));
    modules.sprite = dynamic_cast<sprite::SpriteModule*>(find("sprite"));
    return modules;
}

void show_message(Gtk::Window* window, Gtk::MessageType type, const std::string& text, bool success = false) {
    MessageDialogOptions options;
    // Only a success changes the options from their defaults.
    if (success) options.is_success = true;
    LanternoxMessageDialog dialog(window, Gtk::DIALOG_MODAL | Gtk::DIALOG_DESTROY_WITH_PARENT, type, Gtk::BUTTONS_OK,
                                  text, options);
    dialog.set_position(Gtk::WIN_POS_CENTER);
    dialog.run();
}

void show_refusal(Gtk::Window* window, const std::string& text) {
    // Refusals are shown without an offer to report them.
    display_error(nullptr, text, {.window = window, .should_report = false});
}

// The md index of the monster the main window shows; tells the user and gives none otherwise.
std::optional<int64_t> opened_monster(Gtk::Window* window, const TargetModules& modules) {
    std::optional<int64_t> opened;
    // With no monster module the result stays empty, and the user is told to open a Pokémon.
    if (modules.monster != nullptr) opened = modules.monster->get_opened_id();
    if (!opened) show_message(window, Gtk::MESSAGE_INFO, _("Open a Pokémon in the main window to apply the assets to."));
    return opened;
}

// A new empty file in the temporary folder with the given ending, removed with this object.
class TempFile {
public:
    // g_file_open_tmp replaces the "XXXXXX" in the pattern with a unique part, creates the file
    // and opens it.
    explicit TempFile(const char* pattern) {
        GError* error = nullptr;
        gchar* name_used = nullptr;
        const int fd = g_file_open_tmp(pattern, &name_used, &error);
        if (fd < 0) {
            // The message is copied before the error is freed.
            const std::string message = error != nullptr ? error->message : "unknown error";
            if (error != nullptr) g_error_free(error);
            throw lanternox_files::Error("Could not make a temporary file: " + message);
        }
        ::close(fd);
        file = name_used;
        g_free(name_used);
    }
    ~TempFile() {
        // The error code keeps remove from throwing in a destructor; a file that is already gone
        // is ignored.
        std::error_code ignored;
        fs::remove(file, ignored);
    }
    // A copy would remove the same file a second time while the other object still names it.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const fs::path& path() const { return file; }

private:
    fs::path file;
};

}  // namespace

SpritecollabModule::SpritecollabModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& SpritecollabModule::module_class() const {
    return ModuleClass::of<SpritecollabModule>();
}

void SpritecollabModule::load_tree_items(ItemTree&) {}

void SpritecollabModule::show_spritecollab_browser() {
    LxSpritecollabBrowserPage& page = LxSpritecollabBrowserPage::get_instance(*this);
    page.show_all();
    page.present();
}

bool SpritecollabModule::apply_portraits(Gtk::Window* window, const lximage::Image& sheet) {
    const TargetModules modules = current_modules();
    const auto md_index = opened_monster(window, modules);
    if (!md_index) return false;
    // Portraits are numbered from zero: md index 1 maps to portrait 0; md index 0 gives -1, which
    // is left to is_idx_supported.
    const int64_t portrait_index = *md_index - 1;
    if (modules.portrait == nullptr || !portrait::PortraitModule::is_idx_supported(portrait_index)) {
        show_refusal(window, _("This Pokémon does not support portraits and/or sprites."));
        return false;
    }
    bool imported = false;
    {
        const TempFile file("lanternox-portraits-XXXXXX.png");
        try {
            sheet.save_png(file.path());
        } catch (...) {
            // If the PNG cannot be written, the portrait module never sees the file; the TempFile
            // destructor still removes it.
            display_failure(std::current_exception(), _("Could not import."), {}, window);
            return false;
        }
        // Reports its own failures; only a sheet read and stored whole is a success.
        imported = modules.portrait->import_sheet(portrait_index, file.path());
    }
    // The reload is posted whether or not the import succeeded.
    post_to_main_loop([] { reload_shown_view(); });
    if (imported) show_message(window, Gtk::MESSAGE_INFO, _("Portraits successfully imported."), true);
    return imported;
}

bool SpritecollabModule::apply_sprites(Gtk::Window* window, const sc::SpriteCollabClient& client,
                                       const sc::MonsterFormDetails& form) {
    const TargetModules modules = current_modules();
    const auto md_index = opened_monster(window, modules);
    if (!md_index) return false;
    // The options are asked before the sprite module is checked; cancelling returns false without
    // a message.
    const auto options = ask_sprite_options(window);
    if (!options) return false;
    if (modules.sprite == nullptr) {
        show_refusal(window, _("This Pokémon does not support portraits and/or sprites."));
        return false;
    }
    const auto index = static_cast<size_t>(*md_index);
    // A new sprite's id is checked by the store (a monster's sprite index is 16 bits, signed)
    // before it is narrowed.
    const int64_t sprite_index = options->new_sprite ? modules.sprite->get_monster_sprite_count()
                                                     : int64_t{modules.monster->get_sprite_idx(index)};
    // A new sprite takes the current count as its id: with 600 sprites it gets 600, one past the
    // last existing id.
    if (!sprite::SpriteModule::is_idx_supported(sprite_index)) {
        show_refusal(window, _("This Pokémon does not support portraits and/or sprites."));
        return false;
    }

    auto session = client.session();
    // Asks for exactly one sprite; an empty result, or an empty first entry, is refused.
    auto fetched = session->fetch_sprites({{form.monster_id, form.form_path}}, {std::nullopt}, options->copy_sleep);
    if (fetched.empty() || !fetched.front()) {
        show_refusal(window, _("Could not apply the sprites, since no sprite data is available."));
        return false;
    }
    sc::FetchedSprite& sprite = *fetched.front();
    try {
        // The shadow size is checked before anything is stored, so an unknown value stores
        // nothing.
        const auto shadow = lanternox_files::shadow_size_from_value(sprite.shadow_size);
        if (!shadow) {
            throw lanternox_files::UserValueError("The sprite's shadow size " + std::to_string(sprite.shadow_size) +
                                                  " is not one the game knows.");
        }
        // Order of the stores: the sprite data, the monster's sprite index, its shadow size, then
        // the names.
        modules.sprite->save_monster_sprite(sprite_index, *sprite.sprite);
        // Narrowed only after is_idx_supported accepted the id.
        modules.monster->set_sprite_idx(index, static_cast<int16_t>(sprite_index));
        modules.monster->set_shadow_size(index, *shadow);
        // The names belong to the sprite id just stored, whatever the download said.
        sprite.sprconf.id = static_cast<uint16_t>(sprite_index);
        modules.sprite->update_sprconf(sprite.sprconf);
    } catch (...) {
        // Any exception from the steps above is shown, and neither the reload nor the success
        // message follows.
        display_failure(std::current_exception(), _("Error importing the spritesheet."));
        return false;
    }
    post_to_main_loop([] { reload_shown_view(); });
    show_message(window, Gtk::MESSAGE_INFO, _("Sprites successfully imported."), true);
    return true;
}

std::optional<SpriteOptions> SpritecollabModule::ask_sprite_options(Gtk::Window* window) {
    // The dialog and its widgets are locals, so they live until this method returns.
    Gtk::Dialog dialog;
    if (window != nullptr) dialog.set_transient_for(*window);
    dialog.set_modal(true);
    dialog.add_button(_("Cancel"), Gtk::RESPONSE_CLOSE);
    dialog.add_button(_("Apply"), Gtk::RESPONSE_APPLY);
    Gtk::Box* content = dialog.get_content_area();
    content->set_spacing(10);
    content->set_margin_start(5);
    content->set_margin_end(5);
    Gtk::Label explanation(
        _("This will replace the sprite of this Pokémon with the one from the repository.\nYou can also choose to "
          "create a new sprite instead, it will be assigned to the Pokémon.\n\nAdditionally you can choose to copy the "
          "Sleep animation to the EventSleep/Laying/Waking\nanimations (if they aren't available for this Pokémon "
          "otherwise).\nThis will fix Pokémon using weird animations instead of sleeping on the overworld, \nwhen "
          "choosing them as a starter or partner."));
    explanation.set_line_wrap(true);
    Gtk::CheckButton new_sprite(_("Create a new sprite instead of replacing the existing one."));
    new_sprite.set_active(false);
    Gtk::CheckButton copy_sleep(_("Copy the Sleep animation to EventSleep/Laying/Waking."));
    // Defaults: replacing the existing sprite and copying the Sleep animation.
    copy_sleep.set_active(true);
    content->pack_start(explanation, true, true);
    content->pack_start(new_sprite, true, true);
    content->pack_start(copy_sleep, true, true);
    dialog.show_all();
    const int response = dialog.run();
    dialog.hide();
    // Cancel, or closing the window, gives no options, so the caller stops.
    if (response != Gtk::RESPONSE_APPLY) return std::nullopt;
    // The fields are given as copy_sleep first, then new_sprite.
    return SpriteOptions{copy_sleep.get_active(), new_sprite.get_active()};
}

}  // namespace lanternox::spritecollab
