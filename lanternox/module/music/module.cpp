/*
 * Adds the music module's single tree entry, which opens the main music page with empty item data.
 */
#include "lanternox/module/music/module.h"

#include <gtkmm/widget.h>

#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/module/music/widget/main_page.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox::music {

using lanternox_files::_;

MusicModule::MusicModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& MusicModule::module_class() const {
    return ModuleClass::of<MusicModule>();
}

void MusicModule::load_tree_items(ItemTree& item_tree) {
    // A function-local static, so the entry's pointer to it stays valid after this call returns;
    // it is built on the first call.
    static const ViewClass main_view = ViewClass::page<LxMusicMainPage, MusicModule>();
    item_tree.add_entry(nullptr, {
                                     .icon = "lanternox-e-music-symbolic",
                                     .name = _("Music"),
                                     .module = this,
                                     .view_class = &main_view,
                                     .item_data = ItemData(),
                                 });
}

}  // namespace lanternox::music
