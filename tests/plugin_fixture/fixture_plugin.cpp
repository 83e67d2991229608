// Module classes of the registry tests' plugin. "music" takes the place of the built-in module of
// that name; "fixture_extra" depends on it, so it must come after it in the registry.
#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/modules/module_class.h"

namespace lanternox_fixture {

class FixtureMusicModule : public lanternox::AbstractModule {
public:
    static const char* name() { return "music"; }
    static const char* class_name() { return "FixtureMusicModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    // The sort order is below FixtureExtraModule's 950.
    static int sort_order() { return 901; }

    explicit FixtureMusicModule(lanternox::RomProject& rom_project) : AbstractModule(rom_project) {}
    // This returns the same descriptor that the exported lanternox_fixture_music function hands
    // out.
    const lanternox::ModuleClass& module_class() const override {
        return lanternox::ModuleClass::of<FixtureMusicModule>();
    }
    // The module adds nothing to the item tree, since the registry tests only check loading and
    // ordering.
    void load_tree_items(lanternox::ItemTree&) override {}
};

class FixtureExtraModule : public lanternox::AbstractModule {
public:
    static const char* name() { return "fixture_extra"; }
    static const char* class_name() { return "FixtureExtraModule"; }
    // The dependency is given by name, so it refers to whichever module is registered as "music".
    static std::vector<std::string> depends_on() { return {"music"}; }
    static int sort_order() { return 950; }

    explicit FixtureExtraModule(lanternox::RomProject& rom_project) : AbstractModule(rom_project) {}
    const lanternox::ModuleClass& module_class() const override {
        return lanternox::ModuleClass::of<FixtureExtraModule>();
    }
    void load_tree_items(lanternox::ItemTree&) override {}
};

}  // namespace lanternox_fixture

// extern "C" stops name mangling, and default visibility exports the symbol, so the loader can
// find it by its plain name in the built library.
extern "C" __attribute__((visibility("default"))) const lanternox::ModuleClass* lanternox_fixture_music() {
    return &lanternox::ModuleClass::of<lanternox_fixture::FixtureMusicModule>();
}

// This is the same export for the dependent module, so its descriptor can be fetched separately
// from the music one.
extern "C" __attribute__((visibility("default"))) const lanternox::ModuleClass* lanternox_fixture_extra() {
    return &lanternox::ModuleClass::of<lanternox_fixture::FixtureExtraModule>();
}
