#pragma once

#include <optional>

#include "demo_rom.h"

namespace lanternox_demo {

// A test run builds the same few demo images in hundreds of processes. When the environment
// variable LANTERNOX_DEMO_CACHE names a folder, the first process to build a variant leaves its
// bytes there and the others load them instead of building them again. The test driver empties
// the folder at the start of every run, so a changed builder never meets an old image. Without the
// variable nothing is read or written.
std::optional<nds::Rom> load_cached_demo_rom(const DemoOptions& options);
void store_cached_demo_rom(const DemoOptions& options, const nds::Rom& rom);

}  // namespace lanternox_demo
