/*
 * Loads portraits in tasks and caches them per (index, slot) key, in state shared by the provider
 * and its load tasks. A request first checks the finished cache, then joins a load already pending
 * for the key, and otherwise registers a pending entry and starts a task; until that task stores
 * its result, callers get the loader surface. Each task loads without the lock, then stores the
 * surface and drops the pending entry in one locked step, and calls the waiting callbacks after
 * releasing the lock.
 */
#include "lanternox/module/portrait/portrait_provider.h"

#include <atomic>
#include <exception>
#include <map>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "lanternox/core/logging/logger.h"
#include "lanternox/core/sprites/image_to_cairo.h"
#include "lanternox/core/sprites/sprite_status_icons.h"
#include "lanternox/core/tasks/async_task_delegator.h"
#include "lanternox_files/kao/kao.h"
#include "lanternox_files/md/md_handler.h"

namespace lanternox::portrait {

namespace {

using Key = std::pair<int64_t, int64_t>;

const std::shared_ptr<spdlog::logger>& portrait_provider_logger() {
    static const auto instance = get_logger("lanternox.module.portrait.provider");
    return instance;
}

}  // namespace

namespace portrait_provider_detail {

// The callbacks waiting for one key. The load task keeps it even when a reset took the key off
// the pending list, so those callers still hear of the result.
struct PendingLoad {
    // Appended to only under the lock and swapped out by the task in the same locked step that
    // stores the result, so any callback is either in this list at that moment or its caller finds
    // the finished surface.
    std::vector<AfterLoadCb> callbacks;
};

struct Loaded {
    Cairo::RefPtr<Cairo::ImageSurface> surface;
    // Set whenever the slot was empty and fallback was allowed, whether or not the first form had
    // a portrait.
    bool fallback = false;
};

}  // namespace portrait_provider_detail

using portrait_provider_detail::Loaded;
using portrait_provider_detail::PendingLoad;

struct PortraitProvider::Shared {
    std::shared_ptr<lanternox_files::Kao> kao;
    // Atomic because get increments it outside the lock.
    std::atomic<size_t> loads{0};

    // Guarded by portrait_provider_lock():
    std::map<Key, Loaded> loaded;
    std::map<Key, std::shared_ptr<PendingLoad>> pending;
    Cairo::RefPtr<Cairo::ImageSurface> loader;
    Cairo::RefPtr<Cairo::ImageSurface> error;

    Cairo::RefPtr<Cairo::ImageSurface> get_loader() {
        std::lock_guard guard(portrait_provider_lock());
        // Made lazily without a screen when init_loader was never called, so a request always has
        // a surface to return.
        if (!loader) loader = make_status_surface(SpriteStatus::LOADING, {}, lanternox_files::KAO_IMG_DIM);
        return loader;
    }
    Cairo::RefPtr<Cairo::ImageSurface> get_error() {
        std::lock_guard guard(portrait_provider_lock());
        if (!error) error = make_status_surface(SpriteStatus::ERROR, {}, lanternox_files::KAO_IMG_DIM);
        return error;
    }

    // The portrait of the key, or the error surface; `fallback` tells whether it was looked for
    // at the first form's index.
    Loaded load(const Key& key, bool allow_fallback) {
        Loaded result;
        try {
            const lanternox_files::KaoImage* image = kao->get(key.first, key.second);
            if (image == nullptr && allow_fallback) {
                result.fallback = true;
                // With N entities, index N + 3 looks at slot data of index 3; an index below N
                // maps to itself.
                const auto num_entities = static_cast<int64_t>(lanternox_files::FileType::MD.properties().num_entities);
                // Negative indices have no first form: they never wrap to a valid one.
                if (num_entities > 0 && key.first >= 0) image = kao->get(key.first % num_entities, key.second);
            }
            // An empty slot, with or without fallback, gives the shared error surface.
            result.surface = image ? image_to_cairo_surface(image->get().to_rgba()) : get_error();
        } catch (const std::exception& e) {
            portrait_provider_logger()->warn("Could not draw the portrait {}/{}: {}", key.first, key.second, e.what());
            result.surface = get_error();
        } catch (...) {
            result.surface = get_error();
        }
        return result;
    }
};

std::recursive_mutex& PortraitProvider::portrait_provider_lock() {
    // Re-entrant because get holds it while calling get_loader and get_error, which lock it again.
    static std::recursive_mutex lock;
    return lock;
}

PortraitProvider::PortraitProvider(std::shared_ptr<lanternox_files::Kao> kao) : shared(std::make_shared<Shared>()) {
    shared->kao = std::move(kao);
}

PortraitProvider::~PortraitProvider() = default;

void PortraitProvider::init_loader(const Glib::RefPtr<Gdk::Screen>& screen) {
    // Both surfaces are drawn before the lock is taken, so drawing never holds it.
    auto loader = make_status_surface(SpriteStatus::LOADING, screen, lanternox_files::KAO_IMG_DIM);
    auto error = make_status_surface(SpriteStatus::ERROR, screen, lanternox_files::KAO_IMG_DIM);
    std::lock_guard guard(portrait_provider_lock());
    shared->loader = std::move(loader);
    shared->error = std::move(error);
}

void PortraitProvider::init_loader() {
    init_loader(Glib::RefPtr<Gdk::Screen>());
}

void PortraitProvider::reset() {
    std::lock_guard guard(portrait_provider_lock());
    shared->loaded.clear();
    // Pending entries still held by running tasks live on in those tasks, which still call their
    // callbacks.
    shared->pending.clear();
}

Cairo::RefPtr<Cairo::ImageSurface> PortraitProvider::get_loader() {
    return shared->get_loader();
}

Cairo::RefPtr<Cairo::ImageSurface> PortraitProvider::get_error() {
    return shared->get_error();
}

size_t PortraitProvider::loads_started() const {
    return shared->loads;
}

Cairo::RefPtr<Cairo::ImageSurface> PortraitProvider::get(int64_t entry_id, int64_t sub_id,
                                                         const AfterLoadCb& after_load_cb, bool allow_fallback) {
    const Key key{entry_id, sub_id};
    std::shared_ptr<PendingLoad> pending;
    {
        std::lock_guard guard(portrait_provider_lock());
        if (auto found = shared->loaded.find(key); found != shared->loaded.end()) {
            // A surface found through fallback is hidden from a caller that refuses fallback: such
            // a caller gets the error surface instead of another index's portrait.
            if (allow_fallback || !found->second.fallback) return found->second.surface;
            return shared->get_error();
        }
        if (auto found = shared->pending.find(key); found != shared->pending.end()) {
            // Joining a load already in progress starts no second task.
            if (after_load_cb) found->second->callbacks.push_back(after_load_cb);
            return shared->get_loader();
        }
        pending = std::make_shared<PendingLoad>();
        if (after_load_cb) pending->callbacks.push_back(after_load_cb);
        shared->pending.emplace(key, pending);
    }
    ++shared->loads;
    // The task holds its own reference to the shared state, so it may finish after the provider is
    // gone.
    AsyncTaskDelegator::run_task([s = shared, key, pending, allow_fallback] {
        Loaded result = s->load(key, allow_fallback);
        std::vector<AfterLoadCb> callbacks;
        {
            std::lock_guard guard(portrait_provider_lock());
            s->loaded.insert_or_assign(key, result);
            // Comparing the pointers keeps an older task from erasing a newer pending entry for
            // the same key created after a reset.
            if (auto found = s->pending.find(key); found != s->pending.end() && found->second == pending) {
                s->pending.erase(found);
            }
            callbacks.swap(pending->callbacks);
        }
        // A failing callback must not keep the others from hearing of the result.
        for (const auto& callback : callbacks) {
            try {
                callback();
            } catch (const std::exception& e) {
                portrait_provider_logger()->error("A portrait callback failed: {}", e.what());
            } catch (...) {
                portrait_provider_logger()->error("A portrait callback failed.");
            }
        }
    });
    // The caller gets the loader surface whether or not the task has already stored its result.
    return shared->get_loader();
}

}  // namespace lanternox::portrait
