/*
 * Supplies the base module's name, class name and sort order by reading the descriptor each
 * subclass returns from module_class(), plus the default hooks: no debugging info and no served
 * request.
 */
#include "lanternox/core/modules/abstract_module.h"

#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/types/open_request.h"

namespace lanternox {

AbstractModule::AbstractModule(RomProject& owner) : project(owner) {}

AbstractModule::~AbstractModule() = default;

const std::string& AbstractModule::module_name() const {
    return module_class().name;
}

const std::string& AbstractModule::module_class_name() const {
    return module_class().class_name;
}

int AbstractModule::module_sort_order() const {
    return module_class().sort_order;
}

std::optional<DebuggingInfo> AbstractModule::collect_debugging_info(const OpenView&) {
    return std::nullopt;
}

// A module that serves no resource keeps this default.
std::optional<ItemTreeEntryRef> AbstractModule::handle_request(const OpenRequest&) {
    return std::nullopt;
}

}  // namespace lanternox
