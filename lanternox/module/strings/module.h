#pragma once

#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox::strings {

// The game's text strings, per language.
// Its editor is not built yet: it adds no tree entries and answers no open requests.
class StringsModule : public AbstractModule {
public:
    static const char* name() { return "strings"; }
    static const char* class_name() { return "StringsModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 30; }

    explicit StringsModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
};

}  // namespace lanternox::strings
