#pragma once

// The fixed rooms live in their own folder; this header stays for the code that found them here.
#include "lanternox_files/fixed_room/fixed_bin.h"
