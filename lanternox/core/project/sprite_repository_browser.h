#pragma once

namespace lanternox {

// Opens the browser of the online sprite repository through the open project's module that
// provides it; without a project or without that module, says so instead.
void open_sprite_repository_browser();

}  // namespace lanternox
