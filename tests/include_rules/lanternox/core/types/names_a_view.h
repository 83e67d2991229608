#pragma once
// The lowest folder of the core reaching into one far above it.
// refused: core/types may not include core/modules
#include "lanternox/core/modules/view_class.h"
