// A settings file that reaches up into the application: the include check must refuse it.
// refused: core/settings may not include app
#include "lanternox/app/main_window.h"
#include "lanternox/core/settings/reads_the_window.h"
#include "base/bytes.h"
