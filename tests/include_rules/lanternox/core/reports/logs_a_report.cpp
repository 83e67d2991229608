// Reports lie above logging and types: includes that run down the order pass.
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/types/item_data.h"
