#pragma once

#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox::spritecollab {

// The online sprite repository; it has no entries of its own.
// Its editor is not built yet: it adds no tree entries and answers no open requests.
class SpritecollabModule : public AbstractModule {
public:
    static const char* name() { return "spritecollab"; }
    static const char* class_name() { return "SpritecollabModule"; }
    static std::vector<std::string> depends_on() { return {"sprite", "portrait"}; }
    static int sort_order() { return 0; }

    explicit SpritecollabModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
};

}  // namespace lanternox::spritecollab
