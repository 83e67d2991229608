# Registers a GoogleTest program's tests with CTest one suite at a time (see
# lanternox_discover_suites in tests/CMakeLists.txt). Run after the program is built:
#   cmake -DPROGRAM=<file> -DPREFIX=<name> -DEMULATOR=<a|b|...> -DCTEST_FILE=<file>
#         -DLABELS=<a|b> -DENVIRONMENT=<A=x|B=y> -DFIXTURES=<name> -P discover_suites.cmake
# A test is named <prefix>/<suite>: two programs may have suites of one name.
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" labels "${LABELS}")
string(REPLACE "|" ";" environment "${ENVIRONMENT}")
execute_process(COMMAND ${emulator} ${PROGRAM} --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
    file(REMOVE ${CTEST_FILE})
    message(FATAL_ERROR "Listing the tests of ${PROGRAM} failed (${result}):\n${listing}\n${errors}")
endif()

# Suites are the lines that do not start with a space: "Suite." or "Suite.  # TypeParam = ...".
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.")
        set(suite ${CMAKE_MATCH_1})
        if(suite MATCHES "^DISABLED_|/DISABLED_")
            continue()
        endif()
        set(command "")
        foreach(word IN LISTS emulator ITEMS ${PROGRAM} "--gtest_filter=${suite}.*")
            string(APPEND command " [==[${word}]==]")
        endforeach()
        string(APPEND content "add_test([==[${PREFIX}/${suite}]==]${command})\n")
        string(APPEND content "set_tests_properties([==[${PREFIX}/${suite}]==] PROPERTIES LABELS [==[${labels}]==]"
            " ENVIRONMENT [==[${environment}]==] FIXTURES_REQUIRED [==[${FIXTURES}]==])\n")
    endif()
endforeach()
file(WRITE ${CTEST_FILE} "${content}")
