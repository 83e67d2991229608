#pragma once

#include <functional>

namespace lanternox {

// Queues `fn` on the main loop's idle queue; callable from any thread. Sprite callbacks use it to
// get back to the main thread and out of the load task that called them, so the widgets they
// touch are touched after the task, by the main loop alone.
void run_sprite_callback_on_idle(std::function<void()> fn);

}  // namespace lanternox
