/*
 * Picks the dungeon tileset assets, and the fixed room if any, that a ground level is drawn with.
 * The built-in lookup goes from level to ground-tileset mapping, then to the dungeon and its floor
 * list, then to the floor layout, and finally to the dungeon_bin members. A test can install a
 * replacement resolver that applies to the whole process. That resolver lives in a function-local
 * static guarded by a mutex. It is copied under the lock and called only after the lock is
 * released, so a resolver that calls set_level_mapping_resolver does not block on itself.
 */
#include "lanternox_files/dungeon_data/resolve_mapping.h"

#include <mutex>
#include <string>
#include <utility>

#include "lanternox_files/dungeon_bin/dma.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_pack.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/fixed_room/fixed_bin.h"
#include "lanternox_files/static_data/pmd2_script_level.h"

namespace lanternox_files {

namespace {

// The function-local static is built on first call, and the language makes that initialization
// thread-safe.
std::mutex& resolver_mutex() {
    static std::mutex mutex;
    return mutex;
}

LevelMappingResolver& replaced_resolver() {
    static LevelMappingResolver resolver;
    return resolver;
}

std::optional<ResolvedLevelMapping> builtin_resolve(const Pmd2ScriptLevel& level,
                                                    const std::vector<GroundTilesetMapping>& mappings,
                                                    const MappaBin& mappa, const FixedBin& fixed,
                                                    DungeonBinPack& dungeon_bin,
                                                    const std::vector<DungeonDefinition>& dungeon_list) {
    const auto type = level.mapty_enum();
    // Only tileset and fixed-room levels use a dungeon tileset; every other map type returns
    // nothing.
    if (type != Pmd2ScriptLevelMapType::TILESET && type != Pmd2ScriptLevelMapType::FIXED_ROOM) return std::nullopt;
    const GroundTilesetMapping* mapping = nullptr;
    // The first mapping naming this level wins; later entries for the same level are ignored.
    for (const auto& m : mappings) {
        if (m.ground_level == static_cast<int>(level.id)) {
            mapping = &m;
            break;
        }
    }
    // floor_id counts from 1, so 0 or a negative value is rejected. dungeon_id is bounds-checked
    // before it indexes dungeon_list.
    if (!mapping || mapping->dungeon_id < 0 || static_cast<size_t>(mapping->dungeon_id) >= dungeon_list.size() ||
        mapping->floor_id < 1) {
        return std::nullopt;
    }
    const DungeonDefinition& dungeon = dungeon_list[static_cast<size_t>(mapping->dungeon_id)];
    if (mapping->floor_id > dungeon.number_floors || dungeon.mappa_index < 0 ||
        static_cast<size_t>(dungeon.mappa_index) >= mappa.floor_lists.size()) {
        return std::nullopt;
    }
    const auto& floors = mappa.floor_lists[static_cast<size_t>(dungeon.mappa_index)];
    // The floor's place in its list comes after the dungeon's start_after floors. For example,
    // start_after 4 and floor_id 3 give position 6. A negative start_after is rejected on the next
    // line, as is an empty floor slot.
    const size_t position = static_cast<size_t>(dungeon.start_after) + static_cast<size_t>(mapping->floor_id) - 1;
    if (dungeon.start_after < 0 || position >= floors.size() || !floors[position]) return std::nullopt;
    const MappaFloorLayout& layout = floors[position]->layout;

    // Tileset 5 gives the stem "dungeon5". All four members are checked before any is read, so a
    // missing one yields nothing and nothing is loaded.
    const std::string stem = "dungeon" + std::to_string(layout.tileset_id);
    for (const char* ext : {".dma", ".dpc", ".dpci", ".dpl"}) {
        if (!dungeon_bin.contains(stem + ext)) return std::nullopt;
    }
    ResolvedLevelMapping resolved;
    resolved.dma = dungeon_bin.get_as<Dma>(stem + ".dma");
    resolved.dpc = dungeon_bin.get_as<Dpc>(stem + ".dpc");
    resolved.dpci = dungeon_bin.get_as<Dpci>(stem + ".dpci");
    resolved.dpl = dungeon_bin.get_as<Dpl>(stem + ".dpl");
    // The tileset number is passed through as it is.
    resolved.unused = layout.tileset_id;
    // fixed_floor_id 0 means the floor has no fixed room. An id at or past the end of fixed_floors
    // is ignored, so the level falls back to its map. The chosen floor is copied into a new const
    // object.
    if (type == Pmd2ScriptLevelMapType::FIXED_ROOM && layout.fixed_floor_id != 0 &&
        layout.fixed_floor_id < fixed.fixed_floors.size()) {
        resolved.fixed_room = std::make_shared<const FixedFloor>(fixed.fixed_floors[layout.fixed_floor_id]);
    }
    return resolved;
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
        // Copying under the lock means a concurrent set_level_mapping_resolver cannot change the
        // function while it runs.
        resolver = replaced_resolver();
    }
    // An empty std::function tests false, so the built-in lookup is used.
    if (resolver) return resolver(level, mappings, mappa, fixed, dungeon_bin, dungeon_list);
    return builtin_resolve(level, mappings, mappa, fixed, dungeon_bin, dungeon_list);
}

void set_level_mapping_resolver(LevelMappingResolver resolver) {
    std::lock_guard guard(resolver_mutex());
    replaced_resolver() = std::move(resolver);
}

}  // namespace lanternox_files
