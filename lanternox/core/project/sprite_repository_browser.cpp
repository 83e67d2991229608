/*
 * Opens the sprite repository browser of the current project's spritecollab module, showing an
 * error that is neither logged nor reported when no project is open or no such module exists.
 */
#include "lanternox/core/project/sprite_repository_browser.h"

#include <exception>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/modules/module_services.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox {

using lanternox_files::_;

void open_sprite_repository_browser() {
    auto project = RomProject::get_current();
    if (!project) {
        display_error(nullptr, _("A project must be opened to use this."), {.log = false, .should_report = false});
        return;
    }
    SpritecollabBrowserProvider* browser = nullptr;
    try {
        // A failure to look the module up is treated like a missing module; dynamic_cast yields
        // null when the module does not provide the browser.
        browser = dynamic_cast<SpritecollabBrowserProvider*>(project->get_module("spritecollab").get());
    } catch (const std::exception&) {
        browser = nullptr;
    }
    if (!browser) {
        display_error(nullptr, _("'spritecollab' module must be installed to use this."),
                      {.log = false, .should_report = false});
        return;
    }
    browser->show_spritecollab_browser();
}

}  // namespace lanternox
