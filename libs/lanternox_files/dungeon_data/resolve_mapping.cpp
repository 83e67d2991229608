#include "lanternox_files/dungeon_data/resolve_mapping.h"

#include <mutex>
#include <utility>

namespace lanternox_files {

namespace {

std::mutex& resolver_mutex() {
    static std::mutex mutex;
    return mutex;
}

LevelMappingResolver& replaced_resolver() {
    static LevelMappingResolver resolver;
    return resolver;
}

}  // namespace

std::optional<ResolvedLevelMapping> resolve_mapping_for_level(const Pmd2ScriptLevel& level,
                                                              const std::vector<GroundTilesetMapping>& mappings,
                                                              const MappaBin& mappa, const FixedBin& fixed,
                                                              DungeonBinPack& dungeon_bin,
                                                              const std::vector<DungeonDefinition>& dungeon_list) {
    LevelMappingResolver resolver;
    {
        std::lock_guard guard(resolver_mutex());
        resolver = replaced_resolver();
    }
    if (resolver) return resolver(level, mappings, mappa, fixed, dungeon_bin, dungeon_list);
    return std::nullopt;
}

void set_level_mapping_resolver(LevelMappingResolver resolver) {
    std::lock_guard guard(resolver_mutex());
    replaced_resolver() = std::move(resolver);
}

}  // namespace lanternox_files
