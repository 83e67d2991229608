#pragma once

#include <exception>

namespace lanternox::moves_items {

// A page whose construction reads the game's files keeps a failure instead of throwing it out of
// its constructor, since GTK cannot take back a half-built widget. Returns the page when it was
// built; otherwise deletes it and throws what stopped it.
template <typename Page>
Page* built_or_thrown(Page* page) {
    if (const std::exception_ptr failure = page->construction_failure()) {
        delete page;
        std::rethrow_exception(failure);
    }
    return page;
}

}  // namespace lanternox::moves_items
