#pragma once

#include <exception>
#include <utility>

namespace lanternox::dungeon_graphics {

// gtkmm cannot take back a template page whose constructor threw: the half-built wrapper would
// drop a reference on a widget the builder still owns. The graphics pages therefore build inside
// `build_whole`, which keeps a failure (a member the library cannot read, say) for
// `built_or_thrown` to throw once the widget is whole; the view loader then shows it instead of
// the page. Both graphics modules use it.
class WholePage {
public:
    std::exception_ptr construction_error;

protected:
    template <typename Build>
    void build_whole(Build&& build) {
        try {
            std::forward<Build>(build)();
        } catch (...) {
            construction_error = std::current_exception();
        }
    }
};

}  // namespace lanternox::dungeon_graphics
