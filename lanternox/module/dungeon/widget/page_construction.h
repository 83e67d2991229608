#pragma once

#include <exception>

namespace lanternox::dungeon {

// The dungeon pages are built over a template by gtkmm, which cannot take back a widget whose
// constructor threw: the half-made wrapper leaves the builder's references unbalanced. So a page's
// constructor always finishes and keeps a failure of its work in `construction_error`; its create()
// hands the page through here, which deletes a page that failed and throws the failure instead.
template <typename Page>
Page* built_or_thrown(Page* page, const std::exception_ptr& construction_error) {
    if (construction_error) {
        const auto error = construction_error;
        delete page;
        std::rethrow_exception(error);
    }
    return page;
}

}  // namespace lanternox::dungeon
