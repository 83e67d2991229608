#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace lanternox::lists {

// The game's lists kept in files of BALANCE and the tables kept inside the game binaries: one
// "Lists" folder in the tree with an entry per list page. Pages read and write through the
// module and mark their entry through it.
class ListsModule : public AbstractModule {
public:
    static const char* name() { return "lists"; }
    static const char* class_name() { return "ListsModule"; }
    static std::vector<std::string> depends_on() { return {"monster", "map_bg"}; }
    static int sort_order() { return 20; }

    explicit ListsModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;
    // The "Dungeon Music" entry for a dungeon music request, whatever its identifier.
    std::optional<ItemTreeEntryRef> handle_request(const OpenRequest& request) override;

    // The miscellaneous values page writes its binaries itself; this marks its entry, upwards.
    void mark_misc_settings_as_modified();

private:
    void mark_entry(const std::optional<ItemTreeEntryRef>& entry);

    ItemTree* item_tree = nullptr;
    std::optional<ItemTreeEntryRef> dungeon_music_entry;
    std::optional<ItemTreeEntryRef> misc_settings_entry;
};

}  // namespace lanternox::lists
