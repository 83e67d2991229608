#include "lanternox/core/sprites/sprite_provider.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/tasks/async_task_delegator.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/project/model_context.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/sprite_image_ops.h"
#include "lanternox/core/sprites/sprite_status_icons.h"
#include "lanternox_files/bin_pack/bin_pack_handler.h"
#include "lanternox_files/common_at/common_at_handler.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/dungeon_bin/img_itm.h"
#include "lanternox_files/dungeon_bin/img_trp.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/wan/wan_handler.h"

namespace lanternox {

namespace {

using lanternox_files::FileType::BIN_PACK;
using lanternox_files::FileType::COMMON_AT;
using lanternox_files::FileType::DUNGEON_BIN;
using lanternox_files::FileType::MD;
using lanternox_files::FileType::WAN;
using Maker = std::function<SpriteAndOffsetAndDims()>;
using MonsterKey = std::pair<int, int>;

// The reported size is forced to these values below, whatever the decoded icon's own width and
// height.
constexpr int TRAP_ICON_SIZE = 24;
constexpr int ITEM_ICON_SIZE = 16;

// Made once, on first use; a function-local static is initialised safely even when the first call
// comes from a load task.
const std::shared_ptr<spdlog::logger>& sprite_provider_logger() {
    static const auto instance = get_logger("lanternox.core.sprite_provider");
    return instance;
}

// Width and height come from the image. The offsets are the sprite's origin as the caller gives
// it.
SpriteAndOffsetAndDims sprite_of(const lximage::Image& image, int x_offset, int y_offset) {
    return {image_to_cairo_surface(image), x_offset, y_offset, image.width(), image.height()};
}

// The dungeon bin handler is opened with the ROM's static data in its options.
lanternox_files::HandlerOptions dungeon_bin_options(RomProject& project) {
    lanternox_files::HandlerOptions options;
    options.static_data = project.load_rom_data();
    return options;
}

}  // namespace

// Types of SpriteProvider::Shared's members; named, since the class they belong to is not local to
// this file.
namespace sprite_provider_detail {

// Every callback given while one key was loading; the load task holds it even after a reset
// took the key off the pending list, so those callers still hear of the result.
struct Pending {
    std::vector<AfterLoadCb> callbacks;
};

// done maps a key to its finished sprite, which may be the error sprite. pending maps a key to the
// Pending of its running load. clear() only drops the map entries; a running task keeps its
// Pending through its own shared_ptr.
template <typename K>
struct KindCache {
    std::map<K, SpriteAndOffsetAndDims> done;
    std::map<K, std::shared_ptr<Pending>> pending;
    void clear() {
        done.clear();
        pending.clear();
    }
};

}  // namespace sprite_provider_detail

using sprite_provider_detail::KindCache;
using sprite_provider_detail::Pending;

struct SpriteProvider::Shared {
    std::shared_ptr<ModelContext<lanternox_files::Md>> monster_md;
    std::shared_ptr<ModelContext<lanternox_files::BinPack>> monster_bin;
    // Read once when the provider is built, so a changed stripes.png only reaches providers made
    // later.
    lximage::Image stripes;

    // Guarded by sprite_provider_lock():
    std::optional<SpriteAndOffsetAndDims> loader;
    std::optional<SpriteAndOffsetAndDims> error;
    KindCache<MonsterKey> monsters;
    KindCache<MonsterKey> outlines;
    KindCache<MonsterKey> placeholders;
    KindCache<std::string> objects;
    KindCache<int> traps;
    KindCache<int> items;
    StandinEntities standins;

    // Atomic because it is incremented without the lock and read by loads_started. It also counts
    // tasks whose prepare failed.
    std::atomic<size_t> loads{0};

    // request() calls this while it already holds the lock, so the lock being recursive matters
    // here.
    SpriteAndOffsetAndDims get_loader() {
        std::lock_guard guard(sprite_provider_lock());
        if (!loader) loader = make_status_sprite(SpriteStatus::LOADING, {});
        return *loader;
    }
    SpriteAndOffsetAndDims get_error() {
        std::lock_guard guard(sprite_provider_lock());
        if (!error) error = make_status_sprite(SpriteStatus::ERROR, {});
        return *error;
    }

    // The sprite of a monster data entry as the game shows it in dungeons facing `direction_id`.
    lanternox_files::WanRenderedFrame render_monster(int md_index, int direction_id) {
        try {
            // Checked before the size_t cast; without it, -1 would become a huge index.
            if (md_index < 0) throw lanternox_files::Error("Invalid monster data index");
            int sprite_index = 0;
            {
                auto md = monster_md->enter();
                sprite_index = md->at(static_cast<size_t>(md_index)).sprite_index;
            }
            if (sprite_index < 0) throw lanternox_files::Error("Invalid Sprite index");
            std::vector<uint8_t> packed;
            {
                auto pack = monster_bin->enter();
                packed = pack->get(static_cast<size_t>(sprite_index));
            }
            auto wan = WAN.deserialize(COMMON_AT.deserialize(packed)->decompress());
            return wan->render_direction(direction_id);
        } catch (const std::exception& e) {
            sprite_provider_logger()->warn("Error loading a monster sprite for {}. {}", md_index, e.what());
            throw lanternox_files::Error("Error loading monster sprite for " + std::to_string(md_index));
        }
    }

    // Takes the lock because set_standin_entities may replace the table while a task is looking it
    // up. An actor missing from the table gets FALLBACK_STANDIN_ENTITY.
    int standin_for(int actor_id) {
        std::lock_guard guard(sprite_provider_lock());
        auto found = standins.find(actor_id);
        return found != standins.end() ? found->second : FALLBACK_STANDIN_ENTITY;
    }
};

// One lock for every provider.
std::recursive_mutex& SpriteProvider::sprite_provider_lock() {
    static std::recursive_mutex lock;
    return lock;
}

namespace {

// Answers from the cache, or joins a load under way, or starts one. `prepare` runs on the
// caller's thread without the lock (it may open game files through the project) and gives what
// the load task will run; its failure becomes the error sprite like any failure of the task.
template <typename K, typename Shared>
SpriteAndOffsetAndDims request(const std::shared_ptr<Shared>& shared, KindCache<K> Shared::*kind_member, const K& key,
                               const AfterLoadCb& after_load_cb, const std::function<Maker()>& prepare) {
    std::shared_ptr<Pending> pending;
    {
        std::lock_guard guard(SpriteProvider::sprite_provider_lock());
        KindCache<K>& kind = (*shared).*kind_member;
        // A cached error sprite answers here too, so a failed key is not tried again until reset()
        // or, for placeholders, set_standin_entities.
        if (auto found = kind.done.find(key); found != kind.done.end()) return found->second;
        // Joining adds the callback and starts no task. An empty callback is not stored.
        if (auto found = kind.pending.find(key); found != kind.pending.end()) {
            if (after_load_cb) found->second->callbacks.push_back(after_load_cb);
            return shared->get_loader();
        }
        // The Pending is registered before the lock is released, so the next request for the same
        // key joins it instead of starting a second task.
        pending = std::make_shared<Pending>();
        if (after_load_cb) pending->callbacks.push_back(after_load_cb);
        kind.pending.emplace(key, pending);
    }

    // prepare runs without the lock. If it throws, the exception is kept and rethrown inside the
    // task, so it takes the same path as any task failure: the error sprite is cached and the
    // callbacks are called.
    Maker make;
    try {
        make = prepare();
    } catch (...) {
        make = [failure = std::current_exception()]() -> SpriteAndOffsetAndDims { std::rethrow_exception(failure); };
    }
    ++shared->loads;
    // The task copies shared and pending by shared_ptr. Shared therefore outlives the provider,
    // and the callbacks survive a reset().
    AsyncTaskDelegator::run_task([shared, kind_member, key, pending, make = std::move(make)] {
        SpriteAndOffsetAndDims result;
        try {
            result = make();
        } catch (...) {
            result = shared->get_error();
        }
        std::vector<AfterLoadCb> callbacks;
        {
            std::lock_guard guard(SpriteProvider::sprite_provider_lock());
            KindCache<K>& kind = (*shared).*kind_member;
            // Overwrites any earlier entry. After a reset, the last task to finish for a key
            // decides what stays cached.
            kind.done.insert_or_assign(key, result);
            // The entry is erased only if it is this task's own Pending. After a reset, a new
            // request may have registered a fresh Pending for the same key, and its own task still
            // needs to find it.
            if (auto found = kind.pending.find(key); found != kind.pending.end() && found->second == pending) {
                kind.pending.erase(found);
            }
            // The callbacks are taken out under the lock and called after it is released, so no
            // callback runs while the cache lock is held.
            callbacks.swap(pending->callbacks);
        }
        // A failing callback must not keep the others from hearing of the result.
        for (const auto& callback : callbacks) {
            try {
                callback();
            } catch (const std::exception& e) {
                sprite_provider_logger()->error("A sprite callback failed: {}", e.what());
            } catch (...) {
                sprite_provider_logger()->error("A sprite callback failed.");
            }
        }
    });
    // The caller gets the loading sprite even if the task has already finished; the callback
    // delivers the real result.
    return shared->get_loader();
}

}  // namespace

std::shared_ptr<SpriteProvider> make_sprite_provider(RomProject& project) {
    return std::make_shared<SpriteProvider>(project);
}

// Both monster files are opened thread-safe because load tasks read them off the main thread.
SpriteProvider::SpriteProvider(RomProject& project_) : project(project_), shared(std::make_shared<Shared>()) {
    shared->monster_md = project.open_file_in_rom(lanternox_files::MONSTER_MD_PATH, MD, THREADSAFE);
    shared->monster_bin = project.open_file_in_rom(lanternox_files::MONSTER_BIN, BIN_PACK, THREADSAFE);
    shared->stripes = stripes_image();
}

SpriteProvider::~SpriteProvider() = default;

std::filesystem::path SpriteProvider::stripes_file() {
    return data_dir() / "stripes.png";
}

// An unreadable or empty PNG falls back to the built-in stripes; a readable one is converted to
// RGBA.
lximage::Image SpriteProvider::stripes_image(const std::filesystem::path& file) {
    try {
        auto stripes = lximage::Image::read_png_file(file).to_rgba();
        if (!stripes.empty()) return stripes;
        sprite_provider_logger()->warn("The stripes image {} is empty, using built-in stripes.", file.string());
    } catch (const std::exception& error) {
        sprite_provider_logger()->warn("Could not read {}, using built-in stripes: {}", file.string(), error.what());
    }
    return sprite_image_ops::make_stripes_image();
}

// Both sprites are made before the lock is taken, so the icon theme lookup never runs under it.
// Error sprites already stored in a done map keep the older drawing until reset().
void SpriteProvider::init_loader(const Glib::RefPtr<Gdk::Screen>& screen) {
    auto loader = make_status_sprite(SpriteStatus::LOADING, screen);
    auto error = make_status_sprite(SpriteStatus::ERROR, screen);
    std::lock_guard guard(sprite_provider_lock());
    shared->loader = std::move(loader);
    shared->error = std::move(error);
}

void SpriteProvider::init_loader() {
    init_loader(Glib::RefPtr<Gdk::Screen>());
}

void SpriteProvider::reset() {
    std::lock_guard guard(sprite_provider_lock());
    shared->monsters.clear();
    shared->outlines.clear();
    shared->placeholders.clear();
    shared->objects.clear();
    shared->traps.clear();
    shared->items.clear();
}

// The key is (md_index, direction_id). prepare does no work of its own; everything happens in the
// task.
SpriteAndOffsetAndDims SpriteProvider::get_monster(int md_index, int direction_id, const AfterLoadCb& after_load_cb) {
    auto s = shared;
    return request<MonsterKey>(shared, &Shared::monsters, {md_index, direction_id}, after_load_cb,
                               [s, md_index, direction_id] {
                                   return Maker([s, md_index, direction_id] {
                                       auto rendered = s->render_monster(md_index, direction_id);
                                       return sprite_of(rendered.image, rendered.origin_x, rendered.origin_y);
                                   });
                               });
}

// Uses a cache separate from get_monster, so the plain sprite and the outline for the same key
// don't collide.
SpriteAndOffsetAndDims SpriteProvider::get_monster_outline(int md_index, int direction_id,
                                                           const AfterLoadCb& after_load_cb) {
    auto s = shared;
    return request<MonsterKey>(shared, &Shared::outlines, {md_index, direction_id}, after_load_cb,
                               [s, md_index, direction_id] {
                                   return Maker([s, md_index, direction_id] {
                                       auto rendered = s->render_monster(md_index, direction_id);
                                       return sprite_of(sprite_image_ops::monster_outline(rendered.image),
                                                        rendered.origin_x, rendered.origin_y);
                                   });
                               });
}

SpriteAndOffsetAndDims SpriteProvider::get_actor_placeholder(int actor_id, int direction_id,
                                                             const AfterLoadCb& after_load_cb) {
    // Read before the task runs, so the task only looks the actor up.
    get_standin_entities();
    auto s = shared;
    return request<MonsterKey>(shared, &Shared::placeholders, {actor_id, direction_id}, after_load_cb,
                               [s, actor_id, direction_id] {
                                   return Maker([s, actor_id, direction_id] {
                                       auto rendered = s->render_monster(s->standin_for(actor_id), direction_id);
                                       return sprite_of(sprite_image_ops::actor_placeholder(rendered.image, s->stripes),
                                                        rendered.origin_x, rendered.origin_y);
                                   });
                               });
}

// prepare captures the project by reference. This holds because request() calls prepare before it
// returns; only the opened model reaches the task.
SpriteAndOffsetAndDims SpriteProvider::get_for_object(const std::string& name, const AfterLoadCb& after_load_cb) {
    RomProject& rom_project = project;
    return request<std::string>(shared, &Shared::objects, name, after_load_cb, [&rom_project, name] {
        try {
            // Opening happens on the caller's thread. A failure is logged here and rethrown, and
            // request() turns it into the error sprite.
            auto sprite = rom_project.open_file_in_rom("GROUND/" + name + ".wan", WAN, THREADSAFE);
            return Maker([sprite, name] {
                try {
                    auto wan = sprite->enter();
                    auto rendered = wan->render_animation_frame(0, 0, 0);
                    return sprite_of(rendered.image, rendered.origin_x, rendered.origin_y);
                } catch (const std::exception& e) {
                    sprite_provider_logger()->warn("Error loading an object sprite for {}. {}", name, e.what());
                    throw;
                }
            });
        } catch (const std::exception& e) {
            sprite_provider_logger()->warn("Error loading an object sprite for {}. {}", name, e.what());
            throw;
        }
    });
}

SpriteAndOffsetAndDims SpriteProvider::get_for_trap(int trap, const AfterLoadCb& after_load_cb) {
    RomProject& rom_project = project;
    return request<int>(shared, &Shared::traps, trap, after_load_cb, [&rom_project, trap] {
        try {
            auto dungeon_bin = rom_project.open_file_in_rom(lanternox_files::DUNGEON_BIN_PATH, DUNGEON_BIN, THREADSAFE,
                                                            dungeon_bin_options(rom_project));
            return Maker([dungeon_bin, trap] {
                try {
                    // The trap is looked up by the map's first element. For example, trap 5 gets
                    // palette 0, while trap 25 is not listed and fails.
                    auto palette = std::ranges::find(TRAP_PALETTE_MAP, trap, &std::pair<int, int>::first);
                    if (palette == TRAP_PALETTE_MAP.end()) {
                        throw lanternox_files::Error("no palette for trap " + std::to_string(trap));
                    }
                    std::optional<lximage::Image> icon;
                    {
                        // The dungeon bin is entered only for the decode; the RGBA conversion and
                        // the surface are made after it is released.
                        auto bin = dungeon_bin->enter();
                        auto traps = bin->get_as<lanternox_files::ImgTrp>(TRP_FILENAME);
                        icon = traps->to_image(static_cast<size_t>(trap), static_cast<size_t>(palette->second));
                    }
                    if (!icon) throw lanternox_files::Error("trap icon " + std::to_string(trap) + " is empty");
                    auto sprite = sprite_of(icon->to_rgba(), 0, 0);
                    sprite.width = sprite.height = TRAP_ICON_SIZE;
                    return sprite;
                } catch (const std::exception& e) {
                    sprite_provider_logger()->warn("Error loading a trap sprite for {}. {}", trap, e.what());
                    throw;
                }
            });
        } catch (const std::exception& e) {
            sprite_provider_logger()->warn("Error loading a trap sprite for {}. {}", trap, e.what());
            throw;
        }
    });
}

SpriteAndOffsetAndDims SpriteProvider::get_for_item_icon(int item_id, int sprite_id, int palette, std::string text,
                                                         const AfterLoadCb& after_load_cb) {
    RomProject& rom_project = project;
    // The key is item_id alone. The sprite_id and palette captured by the first request are used
    // until reset(), even if later requests pass others. text is used only in log messages.
    return request<int>(shared, &Shared::items, item_id, after_load_cb, [&rom_project, sprite_id, palette, text] {
        try {
            // Checked before the size_t casts. Thrown inside prepare, so the item caches the error
            // sprite.
            if (sprite_id < 0 || palette < 0) throw lanternox_files::Error("negative icon or palette number");
            auto dungeon_bin = rom_project.open_file_in_rom(lanternox_files::DUNGEON_BIN_PATH, DUNGEON_BIN, THREADSAFE,
                                                            dungeon_bin_options(rom_project));
            return Maker([dungeon_bin, sprite_id, palette, text] {
                try {
                    std::optional<lximage::Image> icon;
                    {
                        auto bin = dungeon_bin->enter();
                        auto items = bin->get_as<lanternox_files::ImgItm>(ITM_FILENAME);
                        icon = items->to_image(static_cast<size_t>(sprite_id), static_cast<size_t>(palette));
                    }
                    if (!icon) throw lanternox_files::Error("item icon " + std::to_string(sprite_id) + " is empty");
                    // Colour 0 of each 16-colour palette becomes transparent.
                    auto sprite = sprite_of(sprite_image_ops::item_icon_to_rgba(*icon), 0, 0);
                    sprite.width = sprite.height = ITEM_ICON_SIZE;
                    return sprite;
                } catch (const std::exception& e) {
                    sprite_provider_logger()->warn("Error loading an item sprite for {}. {}", text, e.what());
                    throw;
                }
            });
        } catch (const std::exception& e) {
            sprite_provider_logger()->warn("Error loading an item sprite for {}. {}", text, e.what());
            throw;
        }
    });
}

SpriteAndOffsetAndDims SpriteProvider::get_loader() {
    return shared->get_loader();
}

SpriteAndOffsetAndDims SpriteProvider::get_error() {
    return shared->get_error();
}

// The lock is held while the file is read. If reading fails, the default table is used. If the
// resulting table is empty, the next call reads it again.
StandinEntities& SpriteProvider::get_standin_entities() {
    std::lock_guard guard(sprite_provider_lock());
    if (shared->standins.empty()) {
        StandinEntities table = default_standin_entities();
        std::filesystem::path path;
        try {
            // Built inside the try so that a failure from the file manager is caught too; in that
            // case the logged path is empty.
            path = project.get_project_file_manager().dir() / FILE_NAME_STANDIN_SPRITES;
            if (std::filesystem::exists(path)) table = read_standin_entities(path);
        } catch (const std::exception& e) {
            sprite_provider_logger()->error("Failed to load standin sprites from {}, falling back to default: {}.",
                                            path.string(), e.what());
            table = default_standin_entities();
        }
        shared->standins = std::move(table);
    }
    return shared->standins;
}

// Only the finished placeholders are dropped; placeholder loads already pending still store their
// results. If the write throws, the table in memory stays as it was.
void SpriteProvider::set_standin_entities(const StandinEntities& table) {
    std::lock_guard guard(sprite_provider_lock());
    shared->placeholders.done.clear();
    write_standin_entities(project.get_project_file_manager().create_dir() / FILE_NAME_STANDIN_SPRITES, table);
    shared->standins = table;
}

// Counts tasks started, whether they succeeded, failed, or the provider has since been reset.
size_t SpriteProvider::loads_started() const {
    return shared->loads;
}

}  // namespace lanternox
