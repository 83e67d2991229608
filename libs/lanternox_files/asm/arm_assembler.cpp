/*
 * Assembles ARM source with the GNU binutils as, ld and objcopy in a temporary folder and returns
 * the raw code bytes with the assembler's warnings. assemble_arm writes the source and its include
 * files under plain names, runs the assembler with a dependency list, turns its output into
 * diagnostics through parse_asm_messages, and refuses the result when the list names a file that
 * is not one of its own. The section headers of the object and of the linked ELF are then read by
 * elf_sections, so that every allocated byte lies in .text and fits max_size, before the code is
 * linked at the job's address and .text is copied out as a flat binary. Tool failures, timeouts
 * and broken rules end in Error, AsmError or AsmSizeError.
 */
#include "lanternox_files/asm/arm_assembler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/byte_reader.h"
#include "base/read_file.h"
#include "lanternox_files/asm/external_program.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox_files {

namespace {

namespace fs = std::filesystem;

// The files of one run besides the inputs; an input of the same name would stand in for them.
constexpr const char* OBJECT_FILE = "code.o";
constexpr const char* DEPENDENCY_FILE = "code.d";
constexpr const char* LINKED_FILE = "code.elf";
constexpr const char* CODE_FILE = "code.bin";

// With a tool_dir set only the name inside it is tried; otherwise the bare name goes to
// find_program. The tool's name is the prefix plus the tool, e.g. "arm-none-eabi-" and "as" give
// "arm-none-eabi-as"; a tool not found throws UserValueError.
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

// Refuses separators, control characters, "." and "..", so every input is written directly inside
// the temporary folder, and files_read can assume names without backslashes.
bool plain_file_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// Letters, digits, '_' and '.', not starting with a digit; this keeps each --defsym argument a
// single name=value pair.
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
    // A timeout throws; a nonzero exit code is returned for the caller to judge.
    ProgramResult result = run_program(argv, folder, tools.time_limit);
    if (result.timed_out) {
        throw Error(std::filesystem::path(argv[0]).filename().string() + " did not finish within " +
                    std::to_string(tools.time_limit.count()) + " ms and was stopped.");
    }
    return result;
}

// The files the assembler read, from the dependency list it wrote ("code.o: code.s a.inc \\",
// continued on the next line), with make's quoting undone: "\ " is a blank of a name, "$$" a '$'.
// Names never hold a backslash (inputs are plain names), so a backslash quoting anything else is
// kept, and the name it is part of is no input.
std::vector<std::string> files_read(const std::string& list) {
    // The list has to begin with the object's target, "code.o:"; anything else cannot be read.
    const std::string target = std::string(OBJECT_FILE) + ":";
    if (!list.starts_with(target)) throw Error(_("Cannot tell which files the assembler read."));
    std::vector<std::string> names;
    std::string name;
    auto end_name = [&] {
        if (!name.empty()) names.push_back(std::move(name));
        name.clear();
    };
    for (size_t i = target.size(); i < list.size(); ++i) {
        const char c = list[i];
        const char next = i + 1 < list.size() ? list[i + 1] : '\0';
        if (c == '\\' && (next == ' ' || next == '\t')) {
            name += next;
            ++i;
        } else if (c == '\\' && (next == '\n' || next == '\r')) {
            end_name();
            ++i;
        } else if (c == '$' && next == '$') {
            name += '$';
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            end_name();
        } else {
            name += c;
        }
    }
    end_name();
    return names;
}

struct ElfSection {
    std::string name;
    uint32_t flags = 0;
    uint32_t size = 0;
};
// The ELF flag for sections that occupy memory when the program runs; sections without it are not
// code.
constexpr uint32_t SHF_ALLOC = 2;

// Seeks and reads exactly count bytes; a short read throws.
std::vector<uint8_t> read_part(std::ifstream& file, uint64_t at, size_t count) {
    std::vector<uint8_t> bytes(count);
    file.seekg(static_cast<std::streamoff>(at));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    if (!file) throw Error(_("Cannot read the assembler's output."));
    return bytes;
}

// The sections of a 32-bit little-endian ELF file the tools wrote, read from its headers only:
// the contents may be far larger than the code may be.
std::vector<ElfSection> elf_sections(const fs::path& path) {
    constexpr size_t HEADER_SIZE = 52;
    constexpr size_t SECTION_HEADER_SIZE = 40;
    constexpr size_t MAX_NAMES_SIZE = 1024 * 1024;
    const uint64_t file_size = fs::file_size(path);
    std::ifstream file(path, std::ios::binary);
    if (!file || file_size < HEADER_SIZE) throw Error(_("Cannot read the assembler's output."));
    const std::vector<uint8_t> header = read_part(file, 0, HEADER_SIZE);
    lxbase::ByteReader h(header, "ELF");
    // Checks the ELF magic read as a little-endian word, class 1 (32-bit) and data encoding 1
    // (little-endian).
    if (h.u32_at(0, "magic") != 0x464c457fu || h.u8_at(4, "class") != 1 || h.u8_at(5, "byte order") != 1) {
        throw Error(_("The assembler's output is not a 32-bit little-endian ELF file."));
    }
    // ELF32 header fields: section table offset, entry size, entry count and the index of the
    // section names table.
    const uint32_t table_at = h.u32_at(0x20, "section headers");
    const uint16_t entry_size = h.u16_at(0x2e, "section header size");
    const uint16_t count = h.u16_at(0x30, "section count");
    const uint16_t names_index = h.u16_at(0x32, "section names");
    const uint64_t table_size = uint64_t{entry_size} * count;
    // Written as subtractions so nothing overflows; entry_size of at least 40 keeps each field
    // read inside its entry, and a file with no sections fails the names_index check.
    if (entry_size < SECTION_HEADER_SIZE || table_at > file_size || table_size > file_size - table_at ||
        names_index >= count) {
        throw Error(_("Cannot read the assembler's output."));
    }
    const std::vector<uint8_t> table = read_part(file, table_at, static_cast<size_t>(table_size));
    lxbase::ByteReader t(table, "ELF");
    const size_t names_entry = size_t{names_index} * entry_size;
    // Offset and size of the names section, at bytes 16 and 20 of its header.
    const uint32_t names_at = t.u32_at(names_entry + 16, "section names");
    const uint32_t names_size = t.u32_at(names_entry + 20, "section names");
    if (names_size > MAX_NAMES_SIZE || names_at > file_size || names_size > file_size - names_at) {
        throw Error(_("Cannot read the assembler's output."));
    }
    const std::vector<uint8_t> names = read_part(file, names_at, names_size);
    std::vector<ElfSection> sections;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = i * entry_size;
        const uint32_t name_at = t.u32_at(at, "section name");
        std::string name;
        // A name runs to its NUL or the table's end; a name offset past the table gives an empty
        // name.
        for (size_t n = name_at; n < names.size() && names[n] != 0; ++n) name += static_cast<char>(names[n]);
        sections.push_back({.name = std::move(name), .flags = t.u32_at(at + 8, "section flags"),
                            .size = t.u32_at(at + 20, "section size")});
    }
    return sections;
}

// Carries both numbers in the AsmSizeError as well as in its message.
[[noreturn]] void too_large(uint64_t size, size_t room) {
    throw AsmSizeError(f("The code is {size} bytes long; {room} bytes fit.", fmt::arg("size", size),
                         fmt::arg("room", room)),
                       size, room);
}

// Before linking, code may sit in .text or in subsections such as .text.startup.
bool code_section(const std::string& name) {
    return name == ".text" || name.starts_with(".text.");
}

// Refuses code that does not all land in the written section, or that does not fit its room.
// `linked`: the sections are the linker's output, where the code is one section.
void check_sections(const fs::path& path, bool linked, size_t room) {
    // Sections that are not allocated, such as symbols and debug data, and empty ones are ignored.
    // E.g. an object with 100 bytes of .text and 4 of .data throws naming .data; without .data the
    // size 100 is compared with room.
    uint64_t size = 0;
    std::string others;
    for (const ElfSection& section : elf_sections(path)) {
        if (!(section.flags & SHF_ALLOC) || section.size == 0) continue;
        if (linked ? section.name == ".text" : code_section(section.name)) {
            size += section.size;
        } else {
            others += (others.empty() ? "" : ", ") + section.name;
        }
    }
    if (!others.empty()) {
        throw AsmError(f("The code puts bytes in the section {sections}. Only the .text section is written, so "
                         "put everything there.",
                         fmt::arg("sections", others)),
                       {});
    }
    if (size > room) too_large(size, room);
}

// Returns the d.line-th line, counting from 1, of the named file's text, trimmed; empty when the
// file is unknown, the line is not positive or past the end.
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
            // The colon before the line number is the last one ahead of the marker; a marker at
            // the very start has none, and colon 0 would leave an empty file name.
            const size_t colon = text.rfind(':', at == 0 ? 0 : at - 1);
            if (colon == std::string::npos || colon == 0) continue;
            const std::string digits = text.substr(colon + 1, at - colon - 1);
            // At most 9 digits, so stoi cannot overflow.
            if (digits.empty() || digits.size() > 9 ||
                !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) {
                continue;
            }
            AsmDiagnostic d{.file = text.substr(0, colon),
                            .line = std::stoi(digits),
                            .message = text.substr(at + std::char_traits<char>::length(kind)),
                            .source_line = {}};
            (kind[2] == 'E' ? messages.errors : messages.warnings).push_back(std::move(d));
            // A line holding both markers counts once, as an error, since ": Error: " is tried
            // first.
            break;
        }
    }
    return messages;
}

AsmResult assemble_arm(const AsmJob& job, const ArmToolchain& tools) {
    const auto as = asm_tool(tools, "as");
    const auto ld = asm_tool(tools, "ld");
    const auto objcopy = asm_tool(tools, "objcopy");

    // The source is stored last as code.s, so an include of that name is replaced by it.
    std::map<std::string, std::string> files = job.includes;
    files["code.s"] = job.source;
    // The assembler warns about a last line without a line break; sources rarely end with one.
    if (files["code.s"].empty() || files["code.s"].back() != '\n') files["code.s"] += '\n';

    TemporaryFolder folder("lanternox-asm");
    for (const auto& [name, text] : files) {
        if (!plain_file_name(name)) throw Error("The assembler file name '" + name + "' is not a plain name.");
        // An input named like an output file would be overwritten by the tools or read back as
        // their output.
        for (const char* own : {OBJECT_FILE, DEPENDENCY_FILE, LINKED_FILE, CODE_FILE}) {
            if (name == own) throw Error("The assembler file name '" + name + "' is taken by the assembler's output.");
        }
        std::ofstream file(folder.path() / name, std::ios::binary);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!file.flush()) throw Error("Cannot write the assembler's input " + name + ".");
    }

    // --MD makes the assembler write code.d, the list of every file it read, which is checked
    // after assembling.
    std::vector<std::string> as_args = {as.string(), "-mcpu=arm946e-s", "--MD", DEPENDENCY_FILE};
    for (const auto& [name, value] : job.symbols) {
        if (!symbol_name(name)) throw Error("'" + name + "' cannot be an assembler symbol.");
        as_args.push_back("--defsym");
        as_args.push_back(name + "=" + std::to_string(value));
    }
    as_args.insert(as_args.end(), {"-o", OBJECT_FILE, "code.s"});

    ProgramResult assembled = run_tool(as_args, folder.path(), tools);
    // Standard error comes first, then standard output; both are searched for diagnostics.
    AsmMessages messages = parse_asm_messages(assembled.err + assembled.out);
    for (auto& d : messages.errors) d.source_line = line_of(files, d);
    for (auto& d : messages.warnings) d.source_line = line_of(files, d);
    // A nonzero exit or any parsed error fails; the message falls back to the tool's raw output,
    // then to a fixed text.
    if (assembled.exit_code != 0 || !messages.errors.empty()) {
        std::string text;
        for (const auto& d : messages.errors) {
            text += (text.empty() ? "" : "\n") + d.file + ":" + std::to_string(d.line) + ": Error: " + d.message;
        }
        if (text.empty()) text = trimmed(assembled.err.empty() ? assembled.out : assembled.err);
        if (text.empty()) text = "The assembler failed without a message.";
        throw AsmError(text, std::move(messages.errors));
    }

    // The source may have read files of the computer into the code: only its own are allowed.
    const fs::path dependencies = folder.path() / DEPENDENCY_FILE;
    std::error_code no_list;
    const auto list_size = fs::file_size(dependencies, no_list);
    // A missing list or one over 1 MiB is refused before it is read.
    if (no_list || list_size > 1024 * 1024) throw Error(_("Cannot tell which files the assembler read."));
    // code.s itself appears in the list and is among files; any other path, such as one given by
    // an .incbin, throws.
    for (const std::string& read : files_read(lxbase::read_text_file(dependencies))) {
        if (!files.contains(read)) {
            throw AsmError(f("The source reads the file '{file}', which is not one of its own files. Nothing was "
                             "assembled.",
                             fmt::arg("file", read)),
                           {});
        }
    }
    // Checked on the object before linking, where code may be spread over .text subsections.
    check_sections(folder.path() / OBJECT_FILE, false, job.max_size);

    char address[16];
    // Eight hex digits, e.g. "0x02000000"; 16 bytes hold the 10 characters and the NUL.
    std::snprintf(address, sizeof address, "0x%08x", job.address);
    ProgramResult linked = run_tool(
        {ld.string(), std::string("-Ttext=") + address, "-e", "0", "-o", LINKED_FILE, OBJECT_FILE}, folder.path(), tools);
    if (linked.exit_code != 0) {
        throw AsmError(trimmed(linked.err.empty() ? linked.out : linked.err), {});
    }
    // Checked again after linking, where only .text may hold allocated bytes.
    check_sections(folder.path() / LINKED_FILE, true, job.max_size);
    ProgramResult copied =
        run_tool({objcopy.string(), "-O", "binary", "-j", ".text", LINKED_FILE, CODE_FILE}, folder.path(), tools);
    if (copied.exit_code != 0) throw Error("objcopy failed: " + trimmed(copied.err));

    AsmResult result;
    const auto bin = folder.path() / CODE_FILE;
    // A source without any code gives no output file at all: that is empty code.
    if (fs::exists(bin)) {
        const auto size = fs::file_size(bin);
        // The flat binary is measured again, so its size as read is also held to max_size.
        if (size > job.max_size) too_large(size, job.max_size);
        result.code = lxbase::read_file(bin);
    }
    result.warnings = std::move(messages.warnings);
    return result;
}

}  // namespace lanternox_files
