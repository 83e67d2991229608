#include "demo_rom_cache.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace lanternox_demo {

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> cache_folder() {
    const char* folder = std::getenv("LANTERNOX_DEMO_CACHE");
    if (folder == nullptr || *folder == '\0') return std::nullopt;
    return fs::path(folder);
}

// One name per variant. A new option must take part in the name, or two variants would share an
// image: the size check stops the build until it does.
static_assert(sizeof(DemoOptions) == 8, "name every option of DemoOptions in cache_name");
std::string cache_name(const DemoOptions& options) {
    std::string name = "demo";
    for (bool flag : {options.small, options.expanded, options.dungeon_errors, options.no_floor_attributes,
                      options.no_list_files, options.no_metronome_pool, options.no_effect_tables,
                      options.no_item_list_0}) {
        name += flag ? '1' : '0';
    }
    return name + ".nds";
}

}  // namespace

std::optional<nds::Rom> load_cached_demo_rom(const DemoOptions& options) {
    const auto folder = cache_folder();
    if (!folder) return std::nullopt;
    std::error_code error;
    if (!fs::is_regular_file(*folder / cache_name(options), error)) return std::nullopt;
    // A file that cannot be read back is built again rather than trusted.
    try {
        return nds::Rom::from_file(*folder / cache_name(options));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void store_cached_demo_rom(const DemoOptions& options, const nds::Rom& rom) {
    const auto folder = cache_folder();
    if (!folder) return;
    std::error_code error;
    fs::create_directories(*folder, error);
    if (error) return;
    // Processes build side by side: each writes a name of its own and renames it into place, so
    // a reader sees a whole image or none.
    const fs::path target = *folder / cache_name(options);
    const fs::path temporary = *folder / (cache_name(options) + "." + std::to_string(getpid()) + ".part");
    const auto bytes = rom.save();
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            fs::remove(temporary, error);
            return;
        }
    }
    fs::rename(temporary, target, error);
    if (error) fs::remove(temporary, error);
}

}  // namespace lanternox_demo
