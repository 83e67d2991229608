#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/modules/module_services.h"

namespace Gtk {
class Window;
}

namespace lximage {
class Image;
}

namespace lanternox_files::spritecollab {
class SpriteCollabClient;
struct MonsterFormDetails;
}  // namespace lanternox_files::spritecollab

namespace lanternox::spritecollab {

// What the sprite options dialog chose.
struct SpriteOptions {
    // Copy the Sleep animation to EventSleep, Laying and Waking where the sprite lacks them.
    bool copy_sleep = true;
    // Store the sprite as a new sprite id instead of replacing the monster's sprite.
    bool new_sprite = false;
};

// The online sprite repository: its browser window, and the storing of a form's portraits and
// sprites into the monster whose entry page the main window shows. It has no entries of its own.
class SpritecollabModule : public AbstractModule, public SpritecollabBrowserProvider {
public:
    static const char* name() { return "spritecollab"; }
    static const char* class_name() { return "SpritecollabModule"; }
    static std::vector<std::string> depends_on() { return {"sprite", "portrait"}; }
    static int sort_order() { return 0; }

    explicit SpritecollabModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;

    // Shows the one browser window of the run, making it on first use.
    void show_spritecollab_browser() override;

    // Both act on the project open when they run (the browser outlives the ROM it was opened
    // with), tell the user the outcome over `window`, and answer whether they stored anything.
    // Replaces the open monster's portraits by the sheet.
    static bool apply_portraits(Gtk::Window* window, const lximage::Image& sheet);
    // Asks the sprite options, downloads the form's sprites (blocking) and stores them for the
    // open monster. A failed download propagates.
    static bool apply_sprites(Gtk::Window* window, const lanternox_files::spritecollab::SpriteCollabClient& client,
                              const lanternox_files::spritecollab::MonsterFormDetails& form);
    // The sprite options dialog, modal over `window`; none when cancelled.
    static std::optional<SpriteOptions> ask_sprite_options(Gtk::Window* window);
};

}  // namespace lanternox::spritecollab
