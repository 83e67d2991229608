#include "lanternox/core/modules/modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "lanternox/core/modules/dep.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/app/builtin_modules.h"
#include "support/temp_config_dir.h"

namespace lanternox {
namespace {

class ModulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        temp_config.emplace();
        config_dir = temp_config->path();
        settings = std::make_unique<LanternoxSettingsStore>();
        Modules::reset();
    }
    // Teardown runs in reverse order of setup: registry first, then the settings store, then the
    // temporary directory.
    void TearDown() override {
        Modules::reset();
        settings.reset();
        temp_config.reset();
    }
    static std::vector<ModuleClass> builtin() {
        std::vector<ModuleClass> classes{builtin_rom_module_class()};
        for (auto& module_class : builtin_module_classes()) classes.push_back(module_class);
        return classes;
    }
    // The load lambda copies name and the log pointer, so the vector must outlive the call to
    // Modules::load.
    static ModuleClass stand_in(std::string name, std::vector<std::string> depends_on, std::vector<std::string>* log) {
        return ModuleClass{
            .name = name, .class_name = name + "Module", .depends_on = std::move(depends_on), .load = [log, name] {
                log->push_back(name);
            }};
    }
    static std::vector<std::string> names() {
        std::vector<std::string> result;
        for (const auto& module_class : Modules::all()) result.push_back(module_class.name);
        return result;
    }

    std::filesystem::path config_dir;
    std::optional<lxtest::TempConfigDir> temp_config;
    std::unique_ptr<LanternoxSettingsStore> settings;
};

TEST_F(ModulesTest, BuiltinModulesLoadInDependencyOrder) {
    EXPECT_TRUE(Modules::all().empty());
    // The callback throws on any call, since loading the builtins is expected to need no answer
    // from it.
    Modules::load(*settings, builtin(), [](auto&, auto&) -> bool { throw std::logic_error("nothing to ask"); });

    EXPECT_TRUE(std::filesystem::is_directory(config_dir / "plugins"));
    EXPECT_EQ(names(), dep([] {
                  std::map<std::string, std::vector<std::string>> dependencies;
                  for (const auto& module_class : builtin()) dependencies[module_class.name] = module_class.depends_on;
                  return dependencies;
              }()));
    EXPECT_EQ(names().size(), 19u);
    EXPECT_EQ(names().back(), "lists");
    EXPECT_EQ(Modules::get_rom_module().class_name, "RomModule");
    EXPECT_EQ(Modules::get_rom_module().sort_order, 0);
}

// The second "b" replaces the first, so b depends only on a; the unknown dependency is not loaded
// as a module, and each load runs once in dependency order a, b, c. With no rom class,
// get_rom_module throws.
TEST_F(ModulesTest, LoadCallsEachClassOnceInRegistryOrderAndLaterNamesReplace) {
    std::vector<std::string> loaded;
    const std::vector<ModuleClass> classes = {
        stand_in("c", {"b"}, &loaded), stand_in("b", {"a", "unknown"}, &loaded), stand_in("a", {}, &loaded),
        stand_in("b", {"a"}, &loaded),  // replaces the first "b"
    };
    Modules::load(*settings, classes);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(loaded, names());
    EXPECT_EQ(Modules::all()[1].depends_on, (std::vector<std::string>{"a"}));
    EXPECT_THROW(Modules::get_rom_module(), std::logic_error);
}

TEST_F(ModulesTest, FailuresEndTheLoad) {
    std::vector<std::string> loaded;
    EXPECT_THROW(
        {
            try {
                Modules::load(*settings, {});
            } catch (const lanternox_files::Error& error) {
                EXPECT_STREQ(error.what(), "No modules found.");
                // Rethrown so EXPECT_THROW also sees the type after the message is checked.
                throw;
            }
        },
        lanternox_files::Error);

    // A cycle is reported instead of looping; nothing of it is loaded.
    EXPECT_THROW(Modules::load(*settings, {stand_in("free", {}, &loaded), stand_in("x", {"y"}, &loaded),
                                           stand_in("y", {"x"}, &loaded)}),
                 DependencyCycleError);
    // Even "free", which has no dependencies, was not loaded, so the cycle is found before any
    // load runs.
    EXPECT_TRUE(loaded.empty());
    EXPECT_TRUE(Modules::all().empty());

    ModuleClass failing = stand_in("bad", {}, &loaded);
    failing.load = [] { throw std::runtime_error("broken module"); };
    EXPECT_THROW(Modules::load(*settings, {failing}), std::runtime_error);
}

}  // namespace
}  // namespace lanternox
