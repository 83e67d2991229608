#pragma once

#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox::music {

// The game's music is not edited here: one "Music" entry whose page says so and leads to the help
// page about editing it with an outside tool. Opens nothing in the ROM and marks nothing.
class MusicModule : public AbstractModule {
public:
    static const char* name() { return "music"; }
    static const char* class_name() { return "MusicModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 900; }

    explicit MusicModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
};

}  // namespace lanternox::music
