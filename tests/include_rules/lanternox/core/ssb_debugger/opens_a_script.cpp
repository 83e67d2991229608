// The highest folder of the core may use the lowest.
#include "lanternox/core/types/item_data.h"
