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

# The core's folders, lowest first. A folder may include every folder before it in this list and
# the libraries of its own line below, and nothing after it: an include that runs up the order is
# refused. Each folder's code is checked against its place here, never against a list of its own.
set(LX_CORE_ORDER
    types         # plain value types every folder shares
    logging       # the logger, profiling and the crash-report client's interface
    settings      # the settings store, application paths, the version
    tasks         # the main loop and background tasks
    locale        # language names and the game's string blocks
    ui            # the UI kit: message box, builder and page templates, list helpers, cell renderers
    reports       # what a crash or error report holds and how it is sent
    errors        # the error box and its feedback window, uncaught exceptions, number checks
    modules       # the module protocol, views, the navigation tree and its status page, plugins
    events        # the event manager
    project       # the open ROM, its components and string provider
    sprites       # the sprite provider and the widgets that draw its sprites
    mapbg_util    # drawing of tile maps
    discord       # the presence
    ssb_debugger) # the bridge to the script debugger
set(LX_CORE_LIBS_types "libs/lanternox_files")
set(LX_CORE_LIBS_logging "")
set(LX_CORE_LIBS_settings "libs/base;libs/lanternox_files")
set(LX_CORE_LIBS_tasks "")
set(LX_CORE_LIBS_locale "")
set(LX_CORE_LIBS_ui "libs/lanternox_files")
set(LX_CORE_LIBS_reports "libs/http;libs/lanternox_files")
set(LX_CORE_LIBS_errors "libs/lanternox_files")
set(LX_CORE_LIBS_modules "libs/base;libs/lanternox_files")
set(LX_CORE_LIBS_events "libs/base")
set(LX_CORE_LIBS_project "libs/base;libs/lanternox_files;libs/nds")
set(LX_CORE_LIBS_sprites "libs/base;libs/image;libs/lanternox_files")
set(LX_CORE_LIBS_mapbg_util "libs/image")
set(LX_CORE_LIBS_discord "libs/lanternox_files")
set(LX_CORE_LIBS_ssb_debugger "libs/lanternox_files;libs/nds;libs/roamscript;libs/ssb_debugger")
set(lx_below "")
foreach(lx_folder IN LISTS LX_CORE_ORDER)
    set("LX_USES_core/${lx_folder}" ${lx_below} ${LX_CORE_LIBS_${lx_folder}})
    list(APPEND lx_below "core/${lx_folder}")
endforeach()

# Editor modules: the core and the libraries; another module only when their targets link.
set(LX_USES_module/* "core/*;libs/*;module/*")
# The application and the program: everything below them.
set(LX_USES_app "core/*;module/*;libs/*")
set(LX_USES_lanternox "app;core/*;libs/*")
