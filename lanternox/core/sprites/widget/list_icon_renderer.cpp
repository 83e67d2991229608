/*
 * Keeps the rows that asked for icons, and the last icon made for each name, in a State shared
 * only through weak references from callbacks. load_icon records the row and returns whatever the
 * loader answers now. The loader's completion posts reload_step to the main loop, which either
 * rewrites that single row or restarts a timer that ends in full_refresh of every registered row.
 * Callbacks lock the weak reference first, so completions that arrive after the renderer is gone
 * do nothing.
 */
#include "lanternox/core/sprites/widget/list_icon_renderer.h"

#include <algorithm>
#include <map>
#include <vector>

#include "lanternox/core/ui/list_utils.h"
#include "lanternox/core/tasks/main_loop.h"
#include "lanternox/core/sprites/sprite_tint.h"

namespace lanternox {

struct ListIconRenderer::State {
    struct Registration {
        Glib::RefPtr<Gtk::ListStore> store;
        SpriteLoadFn load_fn;
        std::string target_name;
        size_t idx = 0;
        bool is_placeholder = false;
    };

    // These copy the renderer's constants so the static steps, which only hold State, can reach
    // them.
    int column_id = 0;
    bool can_be_placeholder = false;
    std::map<std::string, Glib::RefPtr<Gdk::Pixbuf>> icons;
    std::vector<Registration> registrations;
    sigc::connection refresh_timer;
    // Stays true until full_refresh has run, and unload sets it again. It decides whether a
    // completion rewrites its own row or joins a batched refresh.
    bool loading = true;

    static Gtk::TreeModel::iterator row_at(const Glib::RefPtr<Gtk::ListStore>& store, size_t idx) {
        // Rows are not removed while icons load; if one was, its late icon has nowhere to go.
        if (!store || idx >= store->children().size()) return {};
        return get_list_store_iter_by_idx(store, idx);
    }

    // Clips to the sprite's reported size when that is smaller than the surface. A null surface or
    // a non-positive width or height gives a null pixbuf.
    static Glib::RefPtr<Gdk::Pixbuf> to_pixbuf(const SpriteAndOffsetAndDims& sprite, bool is_placeholder) {
        if (!sprite.surface) return {};
        auto surface = is_placeholder ? tinted_copy(sprite.surface) : sprite.surface;
        const int width = std::min(sprite.width, surface->get_width());
        const int height = std::min(sprite.height, surface->get_height());
        if (width <= 0 || height <= 0) return {};
        // GDK un-premultiplies: list icons keep the soft edges of the loading icon as they are.
        return Gdk::Pixbuf::create(Cairo::RefPtr<Cairo::Surface>(surface), 0, 0, width, height);
    }

    static Glib::RefPtr<Gdk::Pixbuf> icon_step(const std::shared_ptr<State>& self,
                                               const Glib::RefPtr<Gtk::ListStore>& store, const SpriteLoadFn& load_fn,
                                               const std::string& target_name, size_t idx, bool is_placeholder) {
        // was_loading snapshots whether this request started during the initial load. Its
        // completion then joins a batched refresh, even if loading has ended by the time it
        // arrives.
        const bool was_loading = self->loading;
        std::weak_ptr<State> weak = self;
        auto sprite = load_fn([weak, store, load_fn, target_name, idx, was_loading] {
            post_to_main_loop([weak, store, load_fn, target_name, idx, was_loading] {
                if (auto alive = weak.lock()) reload_step(alive, store, load_fn, target_name, idx, was_loading);
            });
        });
        auto pixbuf = to_pixbuf(sprite, is_placeholder);
        // The cache is overwritten on every step, so it holds the most recent icon per name,
        // including a loading icon.
        self->icons[target_name] = pixbuf;
        return pixbuf;
    }

    static void reload_step(const std::shared_ptr<State>& self, const Glib::RefPtr<Gtk::ListStore>& store,
                            const SpriteLoadFn& load_fn, const std::string& target_name, size_t idx, bool was_loading) {
        if (!store) return;
        // Only a request made after the first refresh, and completing after it, rewrites its own
        // row. Everything tied to the initial load is batched instead.
        if (!self->loading && !was_loading) {
            auto iter = row_at(store, idx);
            if (!iter) return;
            bool placeholder = false;
            // The tint is read from the row's colour column as it is now, not from the
            // registration. Lists that cannot hold placeholders never tint here.
            if (self->can_be_placeholder) {
                Glib::ustring color;
                iter->get_value(COLOR_COLUMN, color);
                placeholder = color == ORANGE;
            }
            iter->set_value(self->column_id, icon_step(self, store, load_fn, target_name, idx, placeholder));
            return;
        }
        // Each completion cancels the pending timer and starts a new one, so the refresh runs
        // REFRESH_DELAY_MS after the last completion. For example, 300 completions 10 ms apart
        // give a single refresh about 500 ms after the last of them.
        self->refresh_timer.disconnect();
        std::weak_ptr<State> weak = self;
        self->refresh_timer = Glib::signal_timeout().connect(
            [weak] {
                if (auto alive = weak.lock()) full_refresh(alive);
                // Returning false makes the timeout fire once.
                return false;
            },
            REFRESH_DELAY_MS);
    }

    static void full_refresh(const std::shared_ptr<State>& self) {
        // A copy: icon steps may not register, but a late unload() may clear the list meanwhile.
        const auto registered = self->registrations;
        // icon_step runs here while loading is still true. Completions of these new requests
        // therefore schedule another batched refresh rather than single-row writes.
        for (const auto& registration : registered) {
            auto iter = row_at(registration.store, registration.idx);
            if (!iter) continue;
            iter->set_value(self->column_id,
                            icon_step(self, registration.store, registration.load_fn, registration.target_name,
                                      registration.idx, registration.is_placeholder));
        }
        self->loading = false;
        // The timeout has already fired and removed itself, so the stale connection is simply
        // dropped.
        self->refresh_timer = {};
    }
};

ListIconRenderer::ListIconRenderer(int column_id_, bool can_be_placeholder_)
    : column_id(column_id_), can_be_placeholder(can_be_placeholder_), state(std::make_shared<State>()) {
    state->column_id = column_id;
    state->can_be_placeholder = can_be_placeholder;
}

ListIconRenderer::~ListIconRenderer() {
    // Removes a pending refresh timeout from the main loop. Posted completions find State expired
    // once this renderer releases it.
    state->refresh_timer.disconnect();
}

Glib::RefPtr<Gdk::Pixbuf> ListIconRenderer::load_icon(const Glib::RefPtr<Gtk::ListStore>& store,
                                                      const SpriteLoadFn& load_fn, const std::string& target_name,
                                                      size_t idx, bool is_placeholder) {
    // Each call appends a registration, even for a row already registered. A row requested twice
    // is rewritten twice per full refresh, and only unload removes registrations.
    state->registrations.push_back({store, load_fn, target_name, idx, is_placeholder});
    return State::icon_step(state, store, load_fn, target_name, idx, is_placeholder);
}

void ListIconRenderer::unload() {
    // A completion still in flight only restarts the timer. The full refresh that follows walks
    // whatever registrations exist by then and clears loading.
    state->registrations.clear();
    state->icons.clear();
    state->loading = true;
}

bool ListIconRenderer::is_loading() const {
    return state->loading;
}

}  // namespace lanternox
