/*
 * Test helpers for plugin loading. write_zip builds a zip archive from named entries, optionally
 * marking entries as Unix symbolic links, and fixture_plugin_entries packs the fixture library
 * with its plugin.json metadata. PluginTest gives each test an empty configuration folder with a
 * plugins folder, a fresh settings store and an empty module registry; load runs the registry over
 * the built-in classes while recording each question the loader asks.
 */
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lanternox/core/module_class.h"
#include "lanternox/core/modules.h"
#include "lanternox/core/settings_store.h"
#include "lanternox/module/builtin_modules.h"
#include "support/temp_config_dir.h"

namespace lanternox::test {

struct ZipEntry {
    std::string name;
    std::string content;
    bool symlink = false;
};

inline void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    // ZIP_TRUNCATE replaces any archive already at the path.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << error;
    for (const auto& entry : entries) {
        // libzip reads the buffers when the archive is closed: keep them alive until then.
        auto* copy = static_cast<char*>(malloc(entry.content.size() + 1));
        std::copy(entry.content.begin(), entry.content.end(), copy);
        // The final 1 hands the buffer to libzip, which frees it.
        zip_source_t* source = zip_source_buffer(archive, copy, entry.content.size(), 1);
        zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << entry.name << ": " << zip_strerror(archive);
        if (entry.symlink) {
            // Unix mode bits live in the top 16 bits of the external attributes; S_IFLNK marks the
            // entry as a symbolic link.
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        }
    }
    // Closing is what writes the archive to disk.
    ASSERT_EQ(zip_close(archive), 0);
}

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixture library packed as a plugin with its two module classes.
inline std::vector<ZipEntry> fixture_plugin_entries(int abi_version = 1, const std::string& extra_data = "data") {
    // LX_TEST_PLUGIN_PATH names the built fixture library.
    const std::string library = read_bytes(LX_TEST_PLUGIN_PATH);
    // Each module entry is "file:symbol" within the archive; abi_version and extra_data let tests
    // vary the metadata and the readme's contents.
    const nlohmann::json metadata = {
        {"abi_version", abi_version},
        {"files", {"fixture/libfixture.so", "fixture/data/readme.txt"}},
        {"lanternox.module",
         {{"music", "fixture/libfixture.so:lanternox_fixture_music"},
          {"fixture_extra", "fixture/libfixture.so:lanternox_fixture_extra"}}},
    };
    return {
        {"META/plugin.json", metadata.dump()},
        {"fixture/libfixture.so", library},
        {"fixture/data/readme.txt", extra_data},
    };
}

// A temporary shared configuration folder (LANTERNOX_CONFIG_DIR) with its settings and plugins folder.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary folder exists before the settings store is created, so the store works
        // inside it.
        temp_config.emplace();
        config_dir = temp_config->path();
        plugin_dir = config_dir / "plugins";
        std::filesystem::create_directories(plugin_dir);
        settings = std::make_unique<LanternoxSettingsStore>();
        // Clears any registry left by earlier tests.
        Modules::reset();
    }
    void TearDown() override {
        // Teardown runs in reverse order: registry, then settings, then the folder.
        Modules::reset();
        settings.reset();
        temp_config.reset();
    }

    static std::vector<ModuleClass> builtin() {
        // The ROM module class comes first, then the other built-ins.
        std::vector<ModuleClass> classes{builtin_rom_module_class()};
        for (auto& module_class : builtin_module_classes()) classes.push_back(module_class);
        return classes;
    }

    // Loads the registry, counting the questions and recording the last list asked about.
    void load(bool answer = true) {
        Modules::load(*settings, builtin(),
                      [this, answer](const std::vector<std::string>& names, const std::filesystem::path& folder) {
                          ++questions;
                          asked = names;
                          EXPECT_EQ(folder, plugin_dir);
                          return answer;
                      });
    }

    static const ModuleClass* registered(const std::string& name) {
        for (const auto& module_class : Modules::all()) {
            // The first registered class with this name, or null when none matches.
            if (module_class.name == name) return &module_class;
        }
        return nullptr;
    }

    std::filesystem::path config_dir;
    std::optional<lxtest::TempConfigDir> temp_config;
    std::filesystem::path plugin_dir;
    std::unique_ptr<LanternoxSettingsStore> settings;
    int questions = 0;
    std::vector<std::string> asked;
};

}  // namespace lanternox::test
