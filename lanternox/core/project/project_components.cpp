/*
 * Keeps one process-wide ProjectComponents in a function-local static, which the setter replaces
 * whole and every reader shares.
 */
#include "lanternox/core/project/project_components.h"

namespace lanternox {

namespace {

ProjectComponents& components() {
    static ProjectComponents instance;
    return instance;
}

}  // namespace

void set_project_components(ProjectComponents components_to_use) {
    components() = std::move(components_to_use);
}

const ProjectComponents& project_components() {
    return components();
}

}  // namespace lanternox
