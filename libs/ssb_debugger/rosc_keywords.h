#pragma once

#include "roamscript/keywords.h"

namespace ssb_debugger {

// The keywords of the script language, as the debugger highlights them.
using roamscript::ROSC_KEYWORDS;

}  // namespace ssb_debugger
