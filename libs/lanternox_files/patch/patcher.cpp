/*
 * Applies assembly patches to a loaded ROM and tells whether they are applied. At construction
 * each patch in the static data becomes a built-in AsmPatchHandler whose only edition is the
 * ROM's; add_pkg adds patches read from packages. is_applied compares every marker word of the
 * ROM's edition with its applied value. apply resolves the parameters, assembles or copies each
 * hunk into copies of the target binaries, and writes the copies back to the ROM only after every
 * hunk has succeeded. Both look patches up by name through find.
 */
#include "lanternox_files/patch/patcher.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <set>

#include "base/byte_reader.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/patch/patch_errors.h"
#include "lanternox_files/patch/patch_not_implemented_error.h"
#include "lanternox_files/patch/patch_package.h"
#include "lanternox_files/patch/patch_warnings.h"
#include "lanternox_files/patch/unknown_patch_error.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "nds/rom.h"

namespace lanternox_files {

namespace {

// "overlay29" gives 29, while "overlay", "overlay29a" and names not starting with "overlay" give
// nothing.
std::optional<uint32_t> overlay_id(std::string_view section) {
    constexpr std::string_view OVERLAY = "overlay";
    if (!section.starts_with(OVERLAY)) return std::nullopt;
    std::string_view digits = section.substr(OVERLAY.size());
    uint32_t id = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    return id;
}

// The bytes of a binary by its section name ("arm9", "overlay29").
const std::vector<uint8_t>& binary_bytes(const nds::Rom& rom, std::string_view section) {
    if (section == "arm9") return rom.arm9();
    if (auto id = overlay_id(section)) return rom.overlay(*id).data;
    throw Error("No game binary is called '" + std::string(section) + "'.");
}

// Callers pass only "arm9" or a name overlay_id parses, as apply() checks before calling.
bool binary_compressed(const nds::Rom& rom, std::string_view section) {
    if (section == "arm9") return rom.arm9_compressed();
    return rom.overlay(*overlay_id(section)).compressed();
}

PatchDefinition builtin_definition(const Pmd2Patch& patch, const Pmd2Data& data) {
    // A category key the category table does not know becomes OTHER rather than failing.
    PatchDefinition definition{.name = patch.name,
                               .author = patch.author,
                               .description = patch.description,
                               .category = patch_category_from_key(patch.category).value_or(PatchCategory::OTHER),
                               .depends_on = patch.depends_on};
    PatchEdition edition;
    for (const Pmd2PatchMarker& marker : patch.markers) {
        edition.markers.push_back(
            {.binary = marker.binary, .offset = marker.offset, .original = marker.original, .applied = marker.applied});
    }
    for (const Pmd2PatchHunk& hunk : patch.hunks) {
        // Built-in hunks have no file, so origin names the patch and the static data line for
        // messages and warnings.
        edition.hunks.push_back({.binary = hunk.binary,
                                 .offset = hunk.offset,
                                 .max_size = hunk.max_size,
                                 .source = hunk.source,
                                 .origin = patch.name + " (static data, line " + std::to_string(hunk.line) + ")"});
    }
    // The patch gets a single edition keyed by the ROM's own edition, or none when it has neither
    // markers nor hunks, so is_applied and apply then report it as not implemented.
    if (!edition.markers.empty() || !edition.hunks.empty()) definition.editions.emplace(data.game_edition, std::move(edition));
    return definition;
}

// A text as the operand of .asciz: quotes, backslashes and every byte outside printable ASCII
// escaped, so no value can end the directive or start another.
std::string assembler_string(const std::string& text) {
    // Example: Say "hi" followed by a line break becomes "Say \"hi\"\012".
    std::string quoted = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            // Room for a backslash, three octal digits and the terminator, enough for any byte up
            // to \377.
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            quoted += octal;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

bool symbol_name(const std::string& name) {
    // Only letters, digits and '_', not starting with a digit: "speed_2" passes, "2x" and "a-b"
    // fail.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (unsigned char c : name) {
        if (!std::isalnum(c) && c != '_') return false;
    }
    return true;
}

std::optional<int64_t> whole_number(std::string_view text) {
    int base = 10;
    bool negative = false;
    // An optional '-' and then an optional 0x or 0X prefix: "-0x10" gives -16 and "42" gives 42;
    // "+5", "0x", "1.5" and "" give nothing, because all of the text must be read.
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return negative ? -value : value;
}

// Numbers reach the assembler as symbols; texts go into `include`, which apply() serves as
// parameters.inc.
struct AsmInputs {
    std::map<std::string, int64_t> symbols;
    std::string include = "@ Parameters of the patch, written by the editor.\n";
};

[[noreturn]] void not_configured(const std::string& parameter, const std::string& fault) {
    throw PatchNotConfiguredError(f("The parameter '{name}' is not configured correctly: {fault}",
                                    fmt::arg("name", parameter), fmt::arg("fault", fault)),
                                  parameter, fault);
}

void add_value(AsmInputs& inputs, const std::string& name, const PatchParameterValue& value) {
    if (!symbol_name(name)) not_configured(name, _("The name cannot be used in assembly."));
    if (const auto* number = std::get_if<int64_t>(&value)) {
        // A later value for the same name replaces the earlier symbol.
        inputs.symbols[name] = *number;
    } else {
        // A text parameter becomes a macro of its own name that emits the escaped text as a
        // zero-terminated string, so a source writes the name where it wants those bytes.
        inputs.include += ".macro " + name + "\n.asciz " + assembler_string(std::get<std::string>(value)) + "\n.endm\n";
    }
}

// The values the sources see: the given ones, checked against the parameters the static data
// declares for the patch, with defaults for those not given.
AsmInputs resolve_parameters(const Pmd2Patch* declared, const std::optional<PatchParameters>& given) {
    AsmInputs inputs;
    std::set<std::string> handled;
    // Declared parameters come first, each taking the given value or else its default; with
    // neither, PatchNotConfiguredError is thrown.
    if (declared) {
        for (const Pmd2PatchParameter& parameter : declared->parameters) {
            handled.insert(parameter.name);
            std::optional<PatchParameterValue> value;
            if (given && given->contains(parameter.name)) {
                value = given->at(parameter.name);
            } else if (parameter.default_value) {
                value = *parameter.default_value;
            }
            if (!value) not_configured(parameter.name, _("No value was given."));
            switch (parameter.type) {
                case Pmd2PatchParameterType::INTEGER:
                    // An INTEGER takes a number as it is, or a text whole_number reads, so "0x20"
                    // becomes 32.
                    if (const auto* text = std::get_if<std::string>(&*value)) {
                        auto number = whole_number(*text);
                        if (!number) not_configured(parameter.name, _("The value is not a whole number."));
                        value = *number;
                    }
                    break;
                case Pmd2PatchParameterType::STRING:
                    // A STRING given as a number becomes its decimal text: 7 becomes "7".
                    if (const auto* number = std::get_if<int64_t>(&*value)) value = std::to_string(*number);
                    break;
                case Pmd2PatchParameterType::SELECT: {
                    // The value is compared as text with the option values, then stored as a
                    // number when it reads as one: with options "32" and "fast", 32 or "32"
                    // becomes the number 32 and "fast" stays text, while 16 against an option
                    // "0x10" fails because "16" is not "0x10".
                    const std::string chosen = std::holds_alternative<int64_t>(*value)
                                                   ? std::to_string(std::get<int64_t>(*value))
                                                   : std::get<std::string>(*value);
                    bool known = false;
                    for (const auto& option : parameter.options) known = known || option.value == chosen;
                    if (!known) not_configured(parameter.name, _("The value is none of the options."));
                    if (auto number = whole_number(chosen)) {
                        value = *number;
                    } else {
                        value = chosen;
                    }
                    break;
                }
            }
            add_value(inputs, parameter.name, *value);
        }
    }
    // Given values the static data does not declare pass with only their names checked; a number
    // stays a symbol, a text becomes a macro.
    if (given) {
        for (const auto& [name, value] : *given) {
            if (!handled.contains(name)) add_value(inputs, name, value);
        }
    }
    return inputs;
}

}  // namespace

Patcher::Patcher(nds::Rom& target, std::shared_ptr<const Pmd2Data> data, ArmToolchain toolchain)
    : rom(target), static_data(std::move(data)), tools(std::move(toolchain)) {
    // The static data is required: the constructor reads its patches, and later calls read its
    // edition and binary sections.
    if (!static_data) throw Error("The patcher needs the ROM's static data.");
    for (const Pmd2Patch& patch : static_data->asm_patches_constants.patches) {
        builtins.push_back(std::make_shared<AsmPatchHandler>(builtin_definition(patch, *static_data), true));
    }
}

Patcher::~Patcher() = default;

std::vector<std::shared_ptr<const PatchHandler>> Patcher::list() const {
    // Built-ins come first, then packages in the order they were first added.
    std::vector<std::shared_ptr<const PatchHandler>> all(builtins.begin(), builtins.end());
    all.insert(all.end(), packages.begin(), packages.end());
    return all;
}

std::shared_ptr<const AsmPatchHandler> Patcher::find(std::string_view name) const {
    // Built-ins are searched before packages; within each list the first match wins.
    for (const auto* list : {&builtins, &packages}) {
        for (const auto& handler : *list) {
            if (handler->name() == name) return handler;
        }
    }
    throw UnknownPatchError(f("There is no patch named '{name}'.", fmt::arg("name", std::string(name))));
}

std::shared_ptr<const PatchHandler> Patcher::get(std::string_view name) const {
    return find(name);
}

bool Patcher::is_applied(std::string_view name) const {
    const auto handler = find(name);
    const auto& editions = handler->definition().editions;
    // Only the ROM's own edition counts; a patch without it, or whose edition has no marker,
    // cannot be judged.
    auto edition = editions.find(static_data->game_edition);
    if (edition == editions.end() || edition->second.markers.empty()) {
        throw PatchNotImplementedError(f("The patch '{name}' is not implemented for this ROM ({edition}).",
                                         fmt::arg("name", handler->name()),
                                         fmt::arg("edition", static_data->game_edition)));
    }
    // Every marker must hold its applied word; one holding its original word or anything else
    // makes the answer false, so a half-applied patch reads as not applied.
    for (const PatchMarker& marker : edition->second.markers) {
        // binary_bytes throws for a marker naming a binary other than arm9 or an overlayN.
        lxbase::ByteReader reader(binary_bytes(rom, marker.binary), marker.binary);
        if (reader.u32_at(marker.offset, "patch marker") != marker.applied) return false;
    }
    return true;
}

void Patcher::apply(std::string_view name, const std::optional<PatchParameters>& parameters) {
    const auto handler = find(name);
    const PatchDefinition& patch = handler->definition();
    auto edition = patch.editions.find(static_data->game_edition);
    if (edition == patch.editions.end() || edition->second.hunks.empty()) {
        throw PatchNotImplementedError(f("The patch '{name}' is not implemented for this ROM ({edition}).",
                                         fmt::arg("name", patch.name), fmt::arg("edition", static_data->game_edition)));
    }
    // The static data's entry for this name supplies the declared parameters and their defaults.
    AsmInputs inputs = resolve_parameters(static_data->asm_patches_constants.patches.find(name), parameters);
    std::map<std::string, std::string> includes = patch.includes;
    // The generated parameters.inc is set last, replacing any package file of that name, and every
    // hunk sees it.
    includes["parameters.inc"] = inputs.include;

    // Everything is assembled and written into copies first; the ROM changes only at the end.
    std::map<std::string, std::vector<uint8_t>> copies;
    // Each binary is copied once, at its first hunk; later hunks in that binary write into the
    // same copy, so where two overlap the later one wins.
    for (const PatchHunk& hunk : edition->second.hunks) {
        const Pmd2Binary* section = static_data->bin_sections.find(hunk.binary);
        // The binary must be known to the static data, which gives its load address, and be arm9
        // or an overlayN name that binary_bytes reads.
        if (!section || !(hunk.binary == "arm9" || overlay_id(hunk.binary))) {
            throw Error(f("The patch '{name}' writes into the unknown binary '{binary}'.", fmt::arg("name", patch.name),
                          fmt::arg("binary", hunk.binary)));
        }
        auto copy = copies.find(hunk.binary);
        if (copy == copies.end()) {
            // Compression is checked once per binary, when its copy is first made.
            if (binary_compressed(rom, hunk.binary)) {
                throw UserValueError(f("The binary '{binary}' is stored compressed and cannot be patched.",
                                       fmt::arg("binary", hunk.binary)));
            }
            copy = copies.emplace(hunk.binary, binary_bytes(rom, hunk.binary)).first;
        }
        std::vector<uint8_t>& bytes = copy->second;

        auto past_the_end = [&] {
            return Error(f("A hunk of the patch '{name}' ({origin}) ends past the end of the binary '{binary}'.",
                           fmt::arg("name", patch.name), fmt::arg("origin", hunk.origin),
                           fmt::arg("binary", hunk.binary)));
        };
        auto too_long = [&](uint64_t size) {
            return Error(f("A hunk of the patch '{name}' ({origin}) is {size} bytes long; {limit} fit.",
                           fmt::arg("name", patch.name), fmt::arg("origin", hunk.origin), fmt::arg("size", size),
                           fmt::arg("limit", *hunk.max_size)));
        };
        // An offset equal to the size passes here and leaves room 0, so only an empty hunk fits.
        if (hunk.offset > bytes.size()) throw past_the_end();
        // The room of the hunk: up to the end of its binary, and no more than its size limit.
        const size_t room = std::min<size_t>(bytes.size() - hunk.offset, hunk.max_size.value_or(UINT32_MAX));
        std::vector<uint8_t> code;
        if (hunk.blob) {
            code = *hunk.blob;
        } else {
            AsmResult result;
            try {
                result = assemble_arm({.source = hunk.source,
                                       .address = section->loadaddress + hunk.offset,
                                       .symbols = inputs.symbols,
                                       .includes = includes,
                                       .max_size = room},
                                      tools);
            } catch (const AsmSizeError& e) {
                // A size over the hunk's own limit is reported as too long; any other size error
                // means the code would run past the binary's end.
                if (hunk.max_size && e.size > *hunk.max_size) throw too_long(e.size);
                throw past_the_end();
            } catch (const AsmError& e) {
                // The rethrown AsmError adds the patch name and origin to the text and keeps the
                // structured error list.
                throw AsmError(f("The patch '{name}' does not assemble ({origin}):\n{errors}",
                                 fmt::arg("name", patch.name), fmt::arg("origin", hunk.origin),
                                 fmt::arg("errors", std::string(e.what()))),
                               e.errors);
            }
            for (AsmDiagnostic& d : result.warnings) {
                report_patch_warning({.kind = PatchWarning::ASSEMBLER,
                                      .message = d.message,
                                      .file = d.file == "code.s" ? hunk.origin : d.file,
                                      .line = d.line,
                                      .source_line = d.source_line});
            }
            code = std::move(result.code);
        }
        // Blobs never reach the assembler, so both limits are checked here for every hunk.
        if (hunk.max_size && code.size() > *hunk.max_size) throw too_long(code.size());
        if (code.size() > bytes.size() - hunk.offset) throw past_the_end();
        std::copy(code.begin(), code.end(), bytes.begin() + hunk.offset);
    }
    // No set below can be refused: compressed binaries were turned away above.
    for (auto& [section, bytes] : copies) {
        if (section == "arm9") {
            rom.set_arm9(std::move(bytes));
        } else {
            // overlay_id cannot fail here: every key in copies passed the check at the top of the
            // hunk loop.
            rom.set_overlay(*overlay_id(section), std::move(bytes));
        }
    }
}

std::shared_ptr<const PatchHandler> Patcher::add_pkg(const std::filesystem::path& path) {
    PatchDefinition definition = read_patch_package_file(path);
    // A package may not take a built-in's name, since find would always return the built-in
    // instead.
    for (const auto& builtin : builtins) {
        if (builtin->name() == definition.name) {
            throw PatchPackageError(f("The patch package {file} is called '{name}', the name of a built-in patch.",
                                      fmt::arg("file", path.filename().string()), fmt::arg("name", definition.name)));
        }
    }
    if (definition.expected_removal) {
        std::string version;
        // The parts are joined with dots: [2, 0] gives "2.0".
        for (int part : *definition.expected_removal) version += (version.empty() ? "" : ".") + std::to_string(part);
        // The warning goes to the innermost PatchWarningSink on this thread, if any; the package
        // is still added.
        report_patch_warning({.kind = PatchWarning::DEPRECATED_TO_BE_REMOVED,
                              .message = f("The patch '{name}' is deprecated and will stop working in version {version}.",
                                           fmt::arg("name", definition.name), fmt::arg("version", version)),
                              .file = path.filename().string(),
                              .line = 0,
                              .source_line = {},
                              .expected_removal = definition.expected_removal});
    }
    auto handler = std::make_shared<AsmPatchHandler>(std::move(definition), false);
    // A package whose name is already loaded replaces the old handler in place, keeping its
    // position in list(); otherwise it is appended.
    for (auto& existing : packages) {
        if (existing->name() == handler->name()) {
            existing = handler;
            return handler;
        }
    }
    packages.push_back(handler);
    return handler;
}

}  // namespace lanternox_files
