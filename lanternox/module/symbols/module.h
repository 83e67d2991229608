#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/modules/item_tree_entry_ref.h"

namespace lanternox::symbols {

// Values of the data symbols in the game binaries: one "Symbols" entry whose page edits them.
class SymbolsModule : public AbstractModule {
public:
    static const char* name() { return "symbols"; }
    static const char* class_name() { return "SymbolsModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 850; }

    // Opens no file.
    explicit SymbolsModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;

    // Marks the "Symbols" entry modified, upwards. std::runtime_error before load_tree_items.
    void graphical_mark_as_modified();

private:
    ItemTree* item_tree = nullptr;
    std::optional<ItemTreeEntryRef> item_tree_entry;
};

}  // namespace lanternox::symbols
