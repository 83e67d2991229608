// Logging lies below reports in the core's order: an include of reports runs up the order.
// refused: core/logging may not include core/reports
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/reports/sentry.h"
