#include "lanternox_files/asm/arm_assembler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/read_file.h"
#include "lanternox_files/asm/external_program.h"

namespace lanternox_files {

namespace {

std::filesystem::path asm_tool(const ArmToolchain& tools, const std::string& tool) {
    const std::string name = tools.prefix + tool;
    if (!tools.tool_dir.empty()) {
        auto path = find_program((tools.tool_dir / name).string());
        if (path) return *path;
    } else if (auto path = find_program(name)) {
        return *path;
    }
    throw UserValueError("The ARM assembler tools (" + name +
                         ") are not installed. Install the GNU binutils for ARM (arm-none-eabi) to apply patches "
                         "and import effect code.");
}

bool plain_file_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

bool symbol_name(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (unsigned char c : name) {
        if (!std::isalnum(c) && c != '_' && c != '.') return false;
    }
    return true;
}

std::string trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    return text.substr(start);
}

// Runs one tool; a tool that hangs or is killed is a failure of the run, not of the source.
ProgramResult run_tool(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                       const ArmToolchain& tools) {
    ProgramResult result = run_program(argv, folder, tools.time_limit);
    if (result.timed_out) {
        throw Error(std::filesystem::path(argv[0]).filename().string() + " did not finish within " +
                    std::to_string(tools.time_limit.count()) + " ms and was stopped.");
    }
    return result;
}

std::string line_of(const std::map<std::string, std::string>& files, const AsmDiagnostic& d) {
    auto it = files.find(d.file);
    if (it == files.end() || d.line <= 0) return {};
    std::istringstream in(it->second);
    std::string line;
    for (int i = 0; i < d.line && std::getline(in, line); ++i) {
        if (i + 1 == d.line) return trimmed(line);
    }
    return {};
}

}  // namespace

AsmMessages parse_asm_messages(const std::string& output) {
    AsmMessages messages;
    std::istringstream in(output);
    std::string text;
    while (std::getline(in, text)) {
        for (const char* kind : {": Error: ", ": Warning: "}) {
            const size_t at = text.find(kind);
            if (at == std::string::npos) continue;
            const size_t colon = text.rfind(':', at == 0 ? 0 : at - 1);
            if (colon == std::string::npos || colon == 0) continue;
            const std::string digits = text.substr(colon + 1, at - colon - 1);
            if (digits.empty() || digits.size() > 9 ||
                !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) {
                continue;
            }
            AsmDiagnostic d{.file = text.substr(0, colon),
                            .line = std::stoi(digits),
                            .message = text.substr(at + std::char_traits<char>::length(kind)),
                            .source_line = {}};
            (kind[2] == 'E' ? messages.errors : messages.warnings).push_back(std::move(d));
            break;
        }
    }
    return messages;
}

AsmResult assemble_arm(const AsmJob& job, const ArmToolchain& tools) {
    const auto as = asm_tool(tools, "as");
    const auto ld = asm_tool(tools, "ld");
    const auto objcopy = asm_tool(tools, "objcopy");

    std::map<std::string, std::string> files = job.includes;
    files["code.s"] = job.source;
    // The assembler warns about a last line without a line break; sources rarely end with one.
    if (files["code.s"].empty() || files["code.s"].back() != '\n') files["code.s"] += '\n';

    TemporaryFolder folder("lanternox-asm");
    for (const auto& [name, text] : files) {
        if (!plain_file_name(name)) throw Error("The assembler file name '" + name + "' is not a plain name.");
        std::ofstream file(folder.path() / name, std::ios::binary);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!file.flush()) throw Error("Cannot write the assembler's input " + name + ".");
    }

    std::vector<std::string> as_args = {as.string(), "-mcpu=arm946e-s"};
    for (const auto& [name, value] : job.symbols) {
        if (!symbol_name(name)) throw Error("'" + name + "' cannot be an assembler symbol.");
        as_args.push_back("--defsym");
        as_args.push_back(name + "=" + std::to_string(value));
    }
    as_args.insert(as_args.end(), {"-o", "code.o", "code.s"});

    ProgramResult assembled = run_tool(as_args, folder.path(), tools);
    AsmMessages messages = parse_asm_messages(assembled.err + assembled.out);
    for (auto& d : messages.errors) d.source_line = line_of(files, d);
    for (auto& d : messages.warnings) d.source_line = line_of(files, d);
    if (assembled.exit_code != 0 || !messages.errors.empty()) {
        std::string text;
        for (const auto& d : messages.errors) {
            text += (text.empty() ? "" : "\n") + d.file + ":" + std::to_string(d.line) + ": Error: " + d.message;
        }
        if (text.empty()) text = trimmed(assembled.err.empty() ? assembled.out : assembled.err);
        if (text.empty()) text = "The assembler failed without a message.";
        throw AsmError(text, std::move(messages.errors));
    }

    char address[16];
    std::snprintf(address, sizeof address, "0x%08x", job.address);
    ProgramResult linked = run_tool({ld.string(), std::string("-Ttext=") + address, "-e", "0", "-o", "code.elf", "code.o"},
                                    folder.path(), tools);
    if (linked.exit_code != 0) {
        throw AsmError(trimmed(linked.err.empty() ? linked.out : linked.err), {});
    }
    ProgramResult copied =
        run_tool({objcopy.string(), "-O", "binary", "-j", ".text", "code.elf", "code.bin"}, folder.path(), tools);
    if (copied.exit_code != 0) throw Error("objcopy failed: " + trimmed(copied.err));

    AsmResult result;
    const auto bin = folder.path() / "code.bin";
    // A source without any code gives no output file at all: that is empty code.
    if (std::filesystem::exists(bin)) result.code = lxbase::read_file(bin);
    result.warnings = std::move(messages.warnings);
    return result;
}

}  // namespace lanternox_files
