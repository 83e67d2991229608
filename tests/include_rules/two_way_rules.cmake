# The project's rules with one entry more, which lets logging use reports, a folder above it: the
# check refuses the rules themselves, before any include.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/include_rules.cmake)
list(APPEND "LX_USES_core/logging" core/reports)
