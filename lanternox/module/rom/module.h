#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox_files {
class Pmd2Data;
}

namespace lanternox::rom {

// The root of the navigation tree (the ROM file, opening the ROM properties page) and the keeper
// of the open ROM's static game data. The project builds it before the other modules and never
// asks it for open requests.
class RomModule : public AbstractModule {
public:
    static const char* name() { return "rom"; }
    static const char* class_name() { return "RomModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 0; }

    explicit RomModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;

    void load_tree_items(ItemTree& item_tree) override;
    // Empty until load_tree_items.
    std::optional<ItemTreeEntryRef> get_root_node() const { return root_node; }
    // After Save As: the root shows the new file name; its other fields and mark stay.
    void update_filename();

    // Takes the project's static data the first time; later calls keep what was taken.
    void load_rom_data();
    // std::logic_error before load_rom_data.
    lanternox_files::Pmd2Data& get_static_data() const;

    // For changes of the header and banner, which have no cached model.
    void mark_as_modified();

private:
    std::string root_name() const;

    ItemTree* item_tree = nullptr;
    std::optional<ItemTreeEntryRef> root_node;
    std::shared_ptr<lanternox_files::Pmd2Data> static_data;
};

// The project's ROM module with its type; null while the project has none (or one of another type).
std::shared_ptr<RomModule> rom_module_of(const RomProject& project);

}  // namespace lanternox::rom
