#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lanternox {

class AbstractModule;
class RomProject;

// What the registry knows of one module class: the class operations that a module class offers as
// statics, gathered so that classes can be listed, ordered and constructed.
struct ModuleClass {
    std::string name{};        // as registered: "map_bg"
    std::string class_name{};  // "MapBgModule": help links, the presence, profiling and crash reports read it
    std::vector<std::string> depends_on{};
    int sort_order = 0;            // place in the tree, lower first
    std::function<void()> load{};  // once per run, when the registry loads
    std::function<std::unique_ptr<AbstractModule>(RomProject&)> factory{};

    // The descriptor of a module class `M` with the statics name(), class_name(), depends_on(),
    // sort_order() and load() (AbstractModule's load() does nothing) and a constructor (RomProject&).
    // The same object on every call.
    template <typename M>
    static const ModuleClass& of() {
        static const ModuleClass descriptor{
            .name = M::name(),
            .class_name = M::class_name(),
            .depends_on = M::depends_on(),
            .sort_order = M::sort_order(),
            .load = [] { M::load(); },
            .factory = [](RomProject& project) -> std::unique_ptr<AbstractModule> {
                return std::make_unique<M>(project);
            },
        };
        return descriptor;
    }
};

}  // namespace lanternox
