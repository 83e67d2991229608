#pragma once
// A folder of the core that the order does not place is refused whatever it includes.
// refused: folder core/scratch has no place in the core's order
#include "lanternox/core/types/item_data.h"
