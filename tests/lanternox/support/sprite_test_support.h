#pragma once

#include <glib.h>
#include <glibmm/main.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/main_loop_marks.h"
#include "support/temp_dir.h"
#include "demo_rom.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/sprite_and_offset_and_dims.h"
#include "lanternox_files/bin_pack/bin_pack_handler.h"
#include "lanternox_files/common_at/common_at_handler.h"
#include "lanternox_files/core/project_file_manager.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/wan/wan_handler.h"

namespace lanternox_sprite_test {

namespace fs = std::filesystem;

using lxtest::TempDir;

// Keeps the settings and the log of a run away from the user's configuration.
inline void use_private_config_dir() {
    static TempDir config;
    ::setenv(lanternox_files::CONFIG_DIR_ENV_VAR, config.path().c_str(), 1);
}

// A project on a demo ROM written to a fresh folder, loaded as the main window would.
struct DemoProject {
    TempDir folder;
    fs::path rom_path;
    std::shared_ptr<lanternox::RomProject> project;

    explicit DemoProject(const lanternox_demo::DemoOptions& options = {.small = true}) {
        use_private_config_dir();
        rom_path = folder.path() / "demo.nds";
        lanternox_demo::write_demo_rom(rom_path, options);
        project = std::make_shared<lanternox::RomProject>(rom_path, nullptr);
        project->load();
    }
    // Its folder exists, so a test can write the file itself.
    fs::path standin_file() const {
        return lanternox_files::ProjectFileManager(rom_path).create_dir() / ".standin_sprites.json";
    }
};

inline bool same_surface(const lanternox::SpriteAndOffsetAndDims& a, const lanternox::SpriteAndOffsetAndDims& b) {
    return a.surface && b.surface && a.surface->cobj() == b.surface->cobj();
}

inline lximage::Image pixels_of(const lanternox::SpriteAndOffsetAndDims& sprite) {
    return lanternox::cairo_surface_to_image(sprite.surface);
}

// The image as a cairo surface can hold it: fully transparent pixels lose their colour.
inline lximage::Image visible(lximage::Image image) {
    auto pixels = image.data();
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        if (pixels[i + 3] == 0) pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
    }
    return image;
}

// The monster sprite as the game-file library renders it, read from the project's own files.
inline lanternox_files::WanRenderedFrame library_render(lanternox::RomProject& project, int md_index, int direction) {
    using namespace lanternox_files;
    auto md = project.open_file_in_rom(MONSTER_MD_PATH, FileType::MD);
    auto pack = project.open_file_in_rom(MONSTER_BIN, FileType::BIN_PACK);
    const auto& packed = pack->get(static_cast<size_t>(md->at(md_index).sprite_index));
    return FileType::WAN.deserialize(FileType::COMMON_AT.deserialize(packed)->decompress())
        ->render_direction(direction);
}

// Collects what one logger writes while it lives.
class LogCapture {
public:
    explicit LogCapture(const std::string& logger_name)
        : logger(lanternox::get_logger(logger_name)), sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64)) {
        logger->sinks().push_back(sink);
    }
    ~LogCapture() {
        auto& sinks = logger->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Messages at `level` or above.
    std::vector<std::string> messages(spdlog::level::level_enum level = spdlog::level::warn) const {
        std::vector<std::string> found;
        for (const auto& record : sink->last_raw()) {
            if (record.level >= level) found.emplace_back(record.payload.begin(), record.payload.end());
        }
        return found;
    }
    bool contains(const std::string& text, spdlog::level::level_enum level = spdlog::level::warn) const {
        for (const auto& message : messages(level)) {
            if (message.find(text) != std::string::npos) return true;
        }
        return false;
    }

private:
    std::shared_ptr<spdlog::logger> logger;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink;
};

}  // namespace lanternox_sprite_test
