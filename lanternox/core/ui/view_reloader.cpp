#include "lanternox/core/ui/view_reloader.h"

#include <utility>

namespace lanternox {

namespace {

ViewReloader& installed() {
    static ViewReloader instance;
    return instance;
}

}  // namespace

void set_view_reloader(ViewReloader reloader) {
    installed() = std::move(reloader);
}

void reload_view() {
    // A copy: the reload may replace the reloader.
    if (ViewReloader reloader = installed()) reloader();
}

}  // namespace lanternox
