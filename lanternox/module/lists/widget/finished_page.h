#pragma once

#include <exception>

namespace lanternox::lists {

// A template page's constructor keeps a failure in the page's `construction_error` instead of
// throwing it: GTK cannot take back a widget half made from a template. This hands on the page
// once it is whole, or deletes it and throws the failure for the view loader to show.
template <typename Page>
Page* finished_page(Page* page) {
    if (page->construction_error) {
        const std::exception_ptr error = page->construction_error;
        delete page;
        std::rethrow_exception(error);
    }
    return page;
}

}  // namespace lanternox::lists
