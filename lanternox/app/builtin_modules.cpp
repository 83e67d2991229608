/*
 * Lists the editor modules compiled into the program as ModuleClass values and builds a project's
 * ROM module. builtin_module_classes returns a fresh vector in a fixed order on each call, while
 * the ROM module's class is kept apart and returned by builtin_rom_module_class.
 * construct_rom_module does not use that class directly: it asks Modules for the class registered
 * as the ROM module, checks that the result is a rom::RomModule, and only then loads its ROM data,
 * so the caller never gets a module whose data was left unloaded.
 */
#include "lanternox/app/builtin_modules.h"

#include <memory>

#include "lanternox/core/modules/modules.h"
#include "lanternox_files/core/errors.h"

#include "lanternox/module/bgp/module.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox/module/dungeon_graphics/module.h"
#include "lanternox/module/gfxcrunch/module.h"
#include "lanternox/module/lists/module.h"
#include "lanternox/module/map_bg/module.h"
#include "lanternox/module/misc_graphics/module.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/moves_items/module.h"
#include "lanternox/module/music/module.h"
#include "lanternox/module/patch/module.h"
#include "lanternox/module/portrait/module.h"
#include "lanternox/module/rom/module.h"
#include "lanternox/module/script/module.h"
#include "lanternox/module/sprite/module.h"
#include "lanternox/module/spritecollab/module.h"
#include "lanternox/module/strings/module.h"
#include "lanternox/module/symbols/module.h"
#include "lanternox/module/tiled_img/module.h"

namespace lanternox {

std::vector<ModuleClass> builtin_module_classes() {
    // The vector holds the entries in exactly the order written here, and the ROM module is not
    // among them.
    return {
        ModuleClass::of<patch::PatchModule>(),
        ModuleClass::of<lists::ListsModule>(),
        ModuleClass::of<strings::StringsModule>(),
        ModuleClass::of<script::ScriptModule>(),
        ModuleClass::of<monster::MonsterModule>(),
        ModuleClass::of<moves_items::MovesItemsModule>(),
        ModuleClass::of<map_bg::MapBgModule>(),
        ModuleClass::of<sprite::SpriteModule>(),
        ModuleClass::of<bgp::BgpModule>(),
        ModuleClass::of<dungeon::DungeonModule>(),
        ModuleClass::of<dungeon_graphics::DungeonGraphicsModule>(),
        ModuleClass::of<misc_graphics::MiscGraphicsModule>(),
        ModuleClass::of<symbols::SymbolsModule>(),
        ModuleClass::of<music::MusicModule>(),
        ModuleClass::of<tiled_img::TiledImgModule>(),
        ModuleClass::of<gfxcrunch::GfxcrunchModule>(),
        ModuleClass::of<portrait::PortraitModule>(),
        ModuleClass::of<spritecollab::SpritecollabModule>(),
    };
}

const ModuleClass& builtin_rom_module_class() {
    return ModuleClass::of<rom::RomModule>();
}

std::shared_ptr<AbstractModule> construct_rom_module(RomProject& project) {
    // The factory runs once per call; if it returns null, the dynamic_pointer_cast below also
    // yields null and the same Error is thrown before load_rom_data is reached.
    std::shared_ptr<AbstractModule> module = Modules::get_rom_module().factory(project);
    auto rom_module = std::dynamic_pointer_cast<rom::RomModule>(module);
    if (!rom_module) throw lanternox_files::Error("The module registered as rom is no ROM module.");
    rom_module->load_rom_data();
    return module;
}

}  // namespace lanternox
