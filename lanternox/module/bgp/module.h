#pragma once

#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox::bgp {

// BGP background images.
// Its editor is not built yet: it adds no tree entries and answers no open requests.
class BgpModule : public AbstractModule {
public:
    static const char* name() { return "bgp"; }
    static const char* class_name() { return "BgpModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 150; }

    explicit BgpModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
};

}  // namespace lanternox::bgp
