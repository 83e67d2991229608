#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <glibmm/refptr.h>

#include "lanternox/core/sprites/sprite_and_offset_and_dims.h"

namespace Gdk {
class Pixbuf;
}
namespace Gtk {
class ListStore;
}

namespace lanternox {

// Puts sprites of the sprite provider as icons into a column of list stores, and writes the real
// icon into the row once a sprite has loaded.
//
// While a list is first filled, hundreds of sprites finish one after another; rewriting a row
// means walking the store from its first row, so those completions are gathered into one refresh
// of every registered row, REFRESH_DELAY_MS after the last of them. After that first refresh each
// completion rewrites its own row at once.
//
// Everything runs on the main thread: the provider's callbacks only queue work on the main loop.
class ListIconRenderer {
public:
    // Column 8 of a list whose rows may stand for placeholder actors holds the row's colour;
    // this one marks a placeholder row, whose icon is tinted.
    static constexpr const char* ORANGE = "orange";
    static constexpr int COLOR_COLUMN = 8;
    static constexpr unsigned REFRESH_DELAY_MS = 500;

    explicit ListIconRenderer(int column_id, bool can_be_placeholder = false);
    ~ListIconRenderer();
    ListIconRenderer(const ListIconRenderer&) = delete;
    ListIconRenderer& operator=(const ListIconRenderer&) = delete;

    // The icon to put into row `idx` of `store` now (the loading icon while the sprite loads).
    // `target_name` names the icon (the renderer keeps the last icon made for each name);
    // `is_placeholder` tints it orange. The caller puts the result into the row itself.
    Glib::RefPtr<Gdk::Pixbuf> load_icon(const Glib::RefPtr<Gtk::ListStore>& store, const SpriteLoadFn& load_fn,
                                        const std::string& target_name, size_t idx, bool is_placeholder = false);
    // Forgets every registered row and icon; sprites that still arrive change nothing.
    void unload();

    // True until the first refresh of every registered row has run (and again after unload).
    bool is_loading() const;
    int column() const { return column_id; }

private:
    struct State;

    const int column_id;
    const bool can_be_placeholder;
    std::shared_ptr<State> state;
};

}  // namespace lanternox
