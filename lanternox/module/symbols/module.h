#pragma once

#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox::symbols {

// Values of data symbols in the game binaries.
// Its editor is not built yet: it adds no tree entries and answers no open requests.
class SymbolsModule : public AbstractModule {
public:
    static const char* name() { return "symbols"; }
    static const char* class_name() { return "SymbolsModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 850; }

    explicit SymbolsModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
};

}  // namespace lanternox::symbols
