# What each folder's code may include besides its own folder, as "<folder>" or "<folder>/*" (every
# folder below). docs/ARCHITECTURE.md says what each folder is for; the include_rules test holds
# the code to this table. Between targets the include roots enforce the same when compiling.

# Libraries, lowest first.
set(LX_USES_libs/base "")
set(LX_USES_libs/http "libs/base")
set(LX_USES_libs/image "libs/base")
set(LX_USES_libs/nds "libs/base")
set(LX_USES_libs/tessellar "libs/base;libs/image")
set(LX_USES_libs/lanternox_files "libs/base;libs/http;libs/image;libs/nds")
set(LX_USES_libs/grix "libs/base;libs/image;libs/lanternox_files")
set(LX_USES_libs/roamscript "libs/lanternox_files")
set(LX_USES_libs/ssb_debugger "libs/lanternox_files;libs/roamscript")

# The core's folders.
set(LX_USES_core/logging "core/reports;core/settings")
set(LX_USES_core/settings "core/logging;core/tasks;libs/base;libs/lanternox_files")
set(LX_USES_core/tasks "core/logging;core/settings;libs/lanternox_files")
set(LX_USES_core/events "core/logging;core/modules;core/tasks;libs/base")
set(LX_USES_core/reports "core/errors;core/logging;core/settings;libs/http;libs/lanternox_files")
set(LX_USES_core/errors "core/locale;core/logging;core/reports;core/settings;core/tasks;core/ui;libs/lanternox_files")
set(LX_USES_core/locale "core/errors;core/project;core/settings;core/ui;libs/lanternox_files")
set(LX_USES_core/project
    "core/locale;core/logging;core/modules;core/tasks;core/ui;libs/base;libs/lanternox_files;libs/nds")
set(LX_USES_core/modules
    "core/errors;core/logging;core/project;core/settings;core/tasks;core/ui;libs/base;libs/lanternox_files")
set(LX_USES_core/ui
    "core/errors;core/locale;core/logging;core/modules;core/project;core/settings;core/sprites;core/tasks;libs/lanternox_files")
set(LX_USES_core/sprites
    "core/errors;core/logging;core/project;core/settings;core/tasks;libs/base;libs/image;libs/lanternox_files")
set(LX_USES_core/mapbg_util "core/sprites;libs/image")
set(LX_USES_core/discord
    "core/events;core/locale;core/logging;core/modules;core/project;core/tasks;core/ui;libs/lanternox_files")
set(LX_USES_core/ssb_debugger "core/errors;core/events;core/locale;core/modules;core/project;core/tasks;core/ui;libs/lanternox_files;libs/nds;libs/roamscript;libs/ssb_debugger")

# Editor modules: the core and the libraries; another module only when their targets link.
set(LX_USES_module/* "core/*;libs/*;module/*")
# The application and the program: everything below them.
set(LX_USES_app "core/*;module/*;libs/*")
set(LX_USES_lanternox "app;core/*;libs/*")
