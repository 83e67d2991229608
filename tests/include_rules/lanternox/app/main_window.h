#pragma once
// The application may use the core: no fault here.
#include "lanternox/core/settings/reads_the_window.h"
