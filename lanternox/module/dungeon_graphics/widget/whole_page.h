#pragma once

#include <exception>
#include <utility>

namespace lanternox::dungeon_graphics {

// gtkmm cannot take back a template page whose constructor threw: the half-built wrapper would
// drop a reference on a widget the builder still owns. The graphics pages therefore build inside
// `build_whole`, which keeps a failure (a member the library cannot read, say) for
// `instantiate_whole` to throw once the widget is whole; the view loader then shows it instead of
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

// Builds `Page` from its template (a LocalePatchedGtkTemplate) like its `instantiate`, and throws
// the failure its construction kept, after deleting the whole page.
template <typename Page, typename Template, typename... Args>
Page* instantiate_whole(const Template& page_template, Args&&... args) {
    Page* page = page_template.template instantiate<Page>(std::forward<Args>(args)...);
    if (const std::exception_ptr error = page->construction_error) {
        delete page;
        std::rethrow_exception(error);
    }
    return page;
}

}  // namespace lanternox::dungeon_graphics
