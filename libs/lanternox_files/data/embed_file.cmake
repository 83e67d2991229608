# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAMESPACE=<ns> -DFUNCTION=<name> -P embed_file.cmake
# Writes a C++ source whose function returns the input file's bytes, so data files ship inside
# the library instead of being looked up on disk at run time.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
# Break the array into lines of 16 bytes so compilers and editors cope with it.
# (CMake's regular expressions have no {n} counts, hence the spelled-out pattern.)
string(REPEAT "'\\\\x[0-9a-f][0-9a-f]'," 16 sixteen)
string(REGEX REPLACE "(${sixteen})" "\\1\n    " bytes "${bytes}")
get_filename_component(input_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp" "// Generated from ${input_name} by embed_file.cmake; do not edit.
#include <string_view>

namespace ${NAMESPACE} {

namespace {
const char DATA[] = {
    ${bytes}'\\0'};
}  // namespace

std::string_view ${FUNCTION}() { return std::string_view(DATA, ${size}); }

}  // namespace ${NAMESPACE}
")
# Only touch the output when it changed, so an unrelated reconfigure rebuilds nothing.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
