# Writes lanternox.pot: every text of the program's sources that is translated at run time.
# Run by the `pot` target: cmake -DXGETTEXT=... -DSOURCE_ROOT=... -DOUTPUT=... -DVERSION=... -P extract_pot.cmake
file(GLOB_RECURSE cpp_sources RELATIVE ${SOURCE_ROOT}
    ${SOURCE_ROOT}/lanternox/*.cpp ${SOURCE_ROOT}/lanternox/*.h
    ${SOURCE_ROOT}/libs/*.cpp ${SOURCE_ROOT}/libs/*.h)
file(GLOB_RECURSE builder_files RELATIVE ${SOURCE_ROOT}
    ${SOURCE_ROOT}/lanternox/*.ui ${SOURCE_ROOT}/lanternox/*.glade ${SOURCE_ROOT}/libs/*.ui ${SOURCE_ROOT}/libs/*.glade)
list(SORT cpp_sources)
list(SORT builder_files)

set(list_file ${OUTPUT}.files)
string(REPLACE ";" "\n" cpp_lines "${cpp_sources}")
file(WRITE ${list_file}.cpp "${cpp_lines}\n")
string(REPLACE ";" "\n" builder_lines "${builder_files}")
file(WRITE ${list_file}.ui "${builder_lines}\n")

set(common --package-name=Lanternox --package-version=${VERSION} --from-code=UTF-8 --sort-by-file
    --add-comments=TRANSLATORS: --output=${OUTPUT})
# `_` translates a text; `f` translates and then fills its {placeholders} (never a C format);
# `N_` only marks a text of a table that is translated where it is shown.
execute_process(
    COMMAND ${XGETTEXT} ${common} --language=C++ --keyword=_ --keyword=f:1 --flag=f:1:no-c-format --keyword=N_
            --files-from=${list_file}.cpp
    WORKING_DIRECTORY ${SOURCE_ROOT}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "xgettext failed on the C++ sources")
endif()
if(builder_files)
    execute_process(
        COMMAND ${XGETTEXT} ${common} --join-existing --language=Glade --files-from=${list_file}.ui
        WORKING_DIRECTORY ${SOURCE_ROOT}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "xgettext failed on the builder files")
    endif()
endif()
file(REMOVE ${list_file}.cpp ${list_file}.ui)
