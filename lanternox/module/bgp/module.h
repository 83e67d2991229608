#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lanternox/core/discord/presence_fields.h"
#include "lanternox/core/modules/abstract_module.h"

namespace lanternox_files {
class Bgp;
}

namespace lanternox::bgp {

// The static background pictures (BGP files, which may lie in any folder of the ROM): one
// "Backgrounds" folder in the tree with an entry per file. A file's index in list_of_bgps() is its
// item data everywhere.
class BgpModule : public AbstractModule, public PresenceFields {
public:
    static const char* name() { return "bgp"; }
    static const char* class_name() { return "BgpModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 150; }

    explicit BgpModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;

    // The ROM path of every BGP file, in the project's listing order. Read from the ROM on first
    // use (modules may be built for a project that has no ROM yet); BGP files are never added or
    // removed while a project is open.
    const std::vector<std::string>& list_of_bgps() const;

    void load_tree_items(ItemTree& item_tree) override;
    // Marks the file's path in the project and its tree entry, upwards. std::out_of_range for an
    // index outside the list.
    void mark_as_modified(int64_t item_id);
    // The file's model; the project's cache hands out the same one every time. std::out_of_range
    // for an index outside the list.
    std::shared_ptr<lanternox_files::Bgp> get_bgp(int64_t item_id);

    std::optional<DebuggingInfo> collect_debugging_info(const OpenView& open_view) override;

    // "list_of_bgps": the ROM path of the file with that index.
    std::optional<std::string> presence_list_entry(std::string_view field, int64_t index) const override;

private:
    const std::string& path_of(int64_t item_id) const;

    mutable std::optional<std::vector<std::string>> bgp_paths;
    ItemTree* item_tree = nullptr;
    std::vector<ItemTreeEntryRef> tree_level_iter;
};

}  // namespace lanternox::bgp
