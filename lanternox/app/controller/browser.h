#pragma once

// The browser opener lives in the core, where editor pages reach it too.
#include "lanternox/core/ui/browser.h"
