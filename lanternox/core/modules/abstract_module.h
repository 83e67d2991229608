#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lanternox/core/reports/debugging_info.h"
#include "lanternox/core/modules/item_tree_entry_ref.h"
#include "lanternox/core/modules/view_class.h"

namespace lanternox {

class RomProject;
class ItemTree;
struct ModuleClass;
class OpenRequest;

// The base of every editor module: one instance per module and project, made while the ROM loads.
//
// A module class also offers, as statics, name() (as registered), class_name(), depends_on(),
// sort_order() and load(); ModuleClass::of<M>() gathers them for the registry, and module_class()
// gives them back for an instance.
class AbstractModule {
public:
    explicit AbstractModule(RomProject& project);
    virtual ~AbstractModule();
    AbstractModule(const AbstractModule&) = delete;
    AbstractModule& operator=(const AbstractModule&) = delete;

    // Called once per run when the registry loads; modules that need a start-up step hide this one.
    static void load() {}

    // The descriptor of this instance's class: `return ModuleClass::of<ThisModule>();`
    virtual const ModuleClass& module_class() const = 0;
    const std::string& module_name() const;
    const std::string& module_class_name() const;
    int module_sort_order() const;

    // Adds the module's entries; the ROM module sets the root first, and the rest follow in sort order.
    virtual void load_tree_items(ItemTree& item_tree) = 0;
    // For crash reports: what the module can tell about its open view (a page or a controller it
    // made), or nothing.
    virtual std::optional<DebuggingInfo> collect_debugging_info(const OpenView& open_view);
    // The entry that shows the requested resource, or nothing when this module does not serve it.
    virtual std::optional<ItemTreeEntryRef> handle_request(const OpenRequest& request);

    RomProject& get_project() const { return project; }

protected:
    RomProject& project;
};

}  // namespace lanternox
