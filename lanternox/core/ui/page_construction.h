#pragma once

#include <exception>

namespace lanternox {

// gtkmm cannot take back a template page whose constructor threw: the half-made wrapper would drop
// a reference the builder still owns. A page that reads game files while it is built therefore
// always finishes its constructor and keeps what failed; its create() hands the page through here,
// which returns it when it was built, or deletes it and throws the kept failure for the view loader
// to show.
template <typename Page>
Page* built_or_thrown(Page* page, const std::exception_ptr& construction_error) {
    if (construction_error) {
        const std::exception_ptr error = construction_error;  // may live in the page deleted next
        delete page;
        std::rethrow_exception(error);
    }
    return page;
}

// The same, for a page that keeps the failure in its member `construction_error`.
template <typename Page>
Page* built_or_thrown(Page* page) {
    return built_or_thrown(page, page->construction_error);
}

}  // namespace lanternox
