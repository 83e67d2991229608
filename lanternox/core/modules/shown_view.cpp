/*
 * Holds one process-wide callback that names the shown view; shown_view() calls it, or returns an
 * empty ShownView when none is set.
 */
#include "lanternox/core/modules/shown_view.h"

#include <utility>

namespace lanternox {

namespace {

ShownViewSource& source() {
    static ShownViewSource current;
    return current;
}

}  // namespace

void set_shown_view_source(ShownViewSource new_source) {
    source() = std::move(new_source);
}

ShownView shown_view() {
    return source() ? source()() : ShownView{};
}

}  // namespace lanternox
