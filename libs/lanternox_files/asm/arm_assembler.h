#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

// Where the GNU tools for ARM are found and how long each may run.
struct ArmToolchain {
    std::filesystem::path tool_dir{};  // empty: look the tools up in PATH
    std::string prefix = "arm-none-eabi-";
    std::chrono::milliseconds time_limit{10000};
};

// One message of the assembler about a line of the source.
struct AsmDiagnostic {
    std::string file;  // as the assembler names it ("code.s", an include)
    int line = 0;
    std::string message;
    std::string source_line;  // the line's text, when the file is one of ours
};

// The most code one job may produce when it names no room of its own: the console's main memory,
// which every piece of code has to fit in.
inline constexpr size_t ASM_MAX_CODE_SIZE = 4 * 1024 * 1024;

// What to assemble: ARM code for the ARM946E-S, placed at `address`.
struct AsmJob {
    std::string source;
    uint32_t address = 0;
    std::map<std::string, int64_t> symbols{};        // --defsym NAME=VALUE
    std::map<std::string, std::string> includes{};   // further files beside the source, by plain name
    size_t max_size = ASM_MAX_CODE_SIZE;             // the room the code has, in bytes
};

struct AsmResult {
    std::vector<uint8_t> code;               // the .text section as raw bytes
    std::vector<AsmDiagnostic> warnings;
};

// The source does not assemble or link. what() is the assembler's error lines
// ("code.s:2: Error: bad instruction `foo r1'"), one per line.
class AsmError : public UserValueError {
public:
    AsmError(const std::string& message, std::vector<AsmDiagnostic> error_list)
        : UserValueError(message), errors(std::move(error_list)) {}
    std::vector<AsmDiagnostic> errors;
};

// The code does not fit in the room the job gave it. Thrown before the code is read.
class AsmSizeError : public AsmError {
public:
    AsmSizeError(const std::string& message, uint64_t code_size, size_t room)
        : AsmError(message, {}), size(code_size), limit(room) {}
    uint64_t size;
    size_t limit;
};

// Assembles, links at the address and takes the code out, each tool run without a shell in a fresh
// temporary folder under the time limit. The code is the .text section (with its .text.NAME
// parts) and nothing else: a source that puts bytes in any other section (.data, .rodata, .bss
// ...) is refused with an AsmError naming it, never cut short. A source may read no file but
// itself and the job's includes: the assembler lists every file it read, and any other file
// refuses the result (AsmError naming it). Code larger than `max_size` is refused with
// AsmSizeError before it is read. Throws AsmError for faults in the source, UserValueError
// when the tools are not installed, Error when a tool hangs or fails otherwise.
AsmResult assemble_arm(const AsmJob& job, const ArmToolchain& tools = {});

// Reads "file:line: Error: text" and "file:line: Warning: text" lines of the assembler's output.
struct AsmMessages {
    std::vector<AsmDiagnostic> errors;
    std::vector<AsmDiagnostic> warnings;
};
AsmMessages parse_asm_messages(const std::string& output);

}  // namespace lanternox_files
