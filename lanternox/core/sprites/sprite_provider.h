#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <glibmm/refptr.h>

#include "image/image.h"
#include "lanternox/core/sprites/sprite_and_offset_and_dims.h"
#include "lanternox/core/sprites/standin_entities.h"
#include "lanternox_files/dungeon_bin/mappa_trap_type.h"

namespace Gdk {
class Screen;
}

namespace lanternox {

class RomProject;

// What the provider needs of an item data entry: its id (the cache key) and the icon and palette
// it is drawn with.
template <typename T>
concept ItemPEntryProtocol = requires(const T& entry) {
    { entry.item_id } -> std::convertible_to<int>;
    { entry.sprite } -> std::convertible_to<int>;
    { entry.palette } -> std::convertible_to<int>;
};

// Game sprites as cairo surfaces for the editors' canvases, lists and sprite widgets: monsters,
// their outlines, placeholders for actors without a monster, ground objects, trap and item icons.
//
// A request answers at once. A sprite not made yet is made by a load task, and until then the
// request gives the loading sprite; every callback passed while it loads is called once it is in
// the cache. A sprite that cannot be made is the error sprite, cached like any other. Results
// stay cached until reset(), which editors call when sprites may have changed.
//
// Requests come from the main thread. The caches are guarded by one re-entrant lock shared by all
// providers; game models are read only inside their ModelContext, never while that lock is held.
class SpriteProvider {
public:
    static constexpr const char* TRP_FILENAME = "traps.trp.img";
    static constexpr const char* ITM_FILENAME = "items.itm.img";
    // The trap number -> palette of its icon, by trap number; trap numbers outside it have no icon.
    static constexpr std::array<std::pair<int, int>, 32> TRAP_PALETTE_MAP{
        {{0, 0},  {1, 1},  {2, 1},  {3, 1},  {4, 1},  {5, 0},  {6, 1},  {7, 1},  {8, 1},  {9, 1},  {10, 1},
         {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 0}, {17, 0}, {18, 1}, {19, 0}, {20, 1}, {21, 1},
         {22, 0}, {23, 1}, {24, 1}, {27, 0}, {28, 0}, {29, 1}, {30, 1}, {31, 0}, {32, 0}, {33, 1}}};
    // Guards the caches, the pending requests and the stand-in table of every provider.
    static std::recursive_mutex& sprite_provider_lock();

    // Opens the monster data and the monster sprite pack of the project (thread-safe). The
    // project must outlive the provider; load tasks still queued after it are harmless.
    explicit SpriteProvider(RomProject& project);
    ~SpriteProvider();
    SpriteProvider(const SpriteProvider&) = delete;
    SpriteProvider& operator=(const SpriteProvider&) = delete;

    // Makes the loading and error sprites from the screen's icon theme, or draws our own where the
    // theme has no such icon. A null screen (no display) always draws our own. Requests made
    // before the first call use our own as well.
    void init_loader(const Glib::RefPtr<Gdk::Screen>& screen);
    // Without a display: our own drawings.
    void init_loader();
    // Drops every cached sprite and every pending request; loads still running store their
    // result and call their callbacks all the same.
    void reset();

    SpriteAndOffsetAndDims get_monster(int md_index, int direction_id, const AfterLoadCb& after_load_cb = {});
    SpriteAndOffsetAndDims get_monster_outline(int md_index, int direction_id, const AfterLoadCb& after_load_cb = {});
    SpriteAndOffsetAndDims get_actor_placeholder(int actor_id, int direction_id, const AfterLoadCb& after_load_cb = {});
    // The first frame of GROUND/<name>.wan.
    SpriteAndOffsetAndDims get_for_object(const std::string& name, const AfterLoadCb& after_load_cb = {});
    SpriteAndOffsetAndDims get_for_trap(int trap, const AfterLoadCb& after_load_cb = {});
    SpriteAndOffsetAndDims get_for_trap(lanternox_files::MappaTrapType trap, const AfterLoadCb& after_load_cb = {}) {
        return get_for_trap(static_cast<int>(trap), after_load_cb);
    }
    // Keyed by the entry's item id alone: pages that change an item's icon call reset().
    template <ItemPEntryProtocol Entry>
    SpriteAndOffsetAndDims get_for_item(const Entry& item, const AfterLoadCb& after_load_cb = {}) {
        return get_for_item_icon(static_cast<int>(item.item_id), static_cast<int>(item.sprite),
                                 static_cast<int>(item.palette), describe_item(item), after_load_cb);
    }

    SpriteAndOffsetAndDims get_loader();
    SpriteAndOffsetAndDims get_error();

    // The stand-in table: the project's .standin_sprites.json, or the default table when there is
    // none or it cannot be read (logged). Callers may change the returned table in place and then
    // hand it to set_standin_entities. An empty table is looked up again on the next call.
    StandinEntities& get_standin_entities();
    // Keeps the table, writes it to the project folder and drops the cached placeholders.
    void set_standin_entities(const StandinEntities& table);

    // The tile that stripes actor placeholders: stripes.png in the data folder, or stripes of our
    // own when that file cannot be read (logged).
    static std::filesystem::path stripes_file();
    static lximage::Image stripes_image(const std::filesystem::path& file = stripes_file());

    // How many load tasks this provider started; for profiling and tests.
    size_t loads_started() const;

private:
    struct Shared;

    SpriteAndOffsetAndDims get_for_item_icon(int item_id, int sprite, int palette, std::string text,
                                             const AfterLoadCb& after_load_cb);
    template <ItemPEntryProtocol Entry>
    static std::string describe_item(const Entry& item) {
        if constexpr (requires { item.to_string(); }) {
            return std::string(item.to_string());
        } else {
            return "item " + std::to_string(static_cast<int>(item.item_id)) + " (sprite " +
                   std::to_string(static_cast<int>(item.sprite)) + ", palette " +
                   std::to_string(static_cast<int>(item.palette)) + ")";
        }
    }

    RomProject& project;
    // Everything load tasks touch, kept alive by the tasks themselves.
    std::shared_ptr<Shared> shared;
};

}  // namespace lanternox
