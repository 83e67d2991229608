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
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/app/builtin_modules.h"
#include "support/temp_config_dir.h"

namespace lanternox::test {

struct ZipEntry {
    std::string name;
    std::string content;
    bool symlink = false;
};

inline void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << error;
    for (const auto& entry : entries) {
        // libzip reads the buffers when the archive is closed: keep them alive until then.
        auto* copy = static_cast<char*>(malloc(entry.content.size() + 1));
        std::copy(entry.content.begin(), entry.content.end(), copy);
        zip_source_t* source = zip_source_buffer(archive, copy, entry.content.size(), 1);
        zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << entry.name << ": " << zip_strerror(archive);
        if (entry.symlink) {
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        }
    }
    ASSERT_EQ(zip_close(archive), 0);
}

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Rewrites the size the zip file at `path` claims for the entry `name` once unpacked, in its local
// header and in the central directory; the data itself is left as it is.
inline void claim_unpacked_size(const std::filesystem::path& path, const std::string& name, uint32_t size) {
    std::string bytes = read_bytes(path);
    auto u16 = [&](size_t at) {
        return static_cast<size_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
    };
    auto put_u32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    int patched = 0;
    // Local header: signature, size at 22, name length at 26, name at 30. Central directory
    // entry: signature, size at 24, name length at 28, name at 46.
    for (const auto& [signature, size_at, length_at, name_at] :
         {std::tuple{std::string("PK\x03\x04", 4), 22, 26, 30}, std::tuple{std::string("PK\x01\x02", 4), 24, 28, 46}}) {
        for (size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
            if (at + name_at > bytes.size() || bytes.compare(at + name_at, u16(at + length_at), name) != 0) continue;
            put_u32(at + size_at, size);
            ++patched;
        }
    }
    ASSERT_EQ(patched, 2) << name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The fixture library packed as a plugin with its two module classes.
inline std::vector<ZipEntry> fixture_plugin_entries(int abi_version = 1, const std::string& extra_data = "data") {
    const std::string library = read_bytes(LX_TEST_PLUGIN_PATH);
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
        temp_config.emplace();
        config_dir = temp_config->path();
        plugin_dir = config_dir / "plugins";
        std::filesystem::create_directories(plugin_dir);
        settings = std::make_unique<LanternoxSettingsStore>();
        Modules::reset();
    }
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

    // Loads the registry, counting the questions and recording the last list asked about and the
    // problems reported.
    void load(bool answer = true) {
        Modules::load(
            *settings, builtin(),
            [this, answer](const std::vector<std::string>& names, const std::filesystem::path& folder) {
                ++questions;
                asked = names;
                EXPECT_EQ(folder, plugin_dir);
                return answer;
            },
            [this](const std::vector<std::string>& problems) {
                ++reports;
                reported = problems;
            });
    }

    static const ModuleClass* registered(const std::string& name) {
        for (const auto& module_class : Modules::all()) {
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
    int reports = 0;
    std::vector<std::string> reported;
};

}  // namespace lanternox::test
