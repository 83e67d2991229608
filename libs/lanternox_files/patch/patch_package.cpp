/*
 * Turns a zip archive into a PatchDefinition in three passes. read_entries unpacks every entry
 * into memory under the count, size, path and link limits. The Manifest helper validates
 * patch.json field by field and builds markers and hunks from the entries it names. A final walk
 * runs each assembly source, and every package file it includes, through asm_statements and
 * refused_statement so no source can pull in a file from outside the package. Failures are
 * reported as PatchPackageError naming the package, and read_patch_package_file only adds a size
 * check on the file on disk before handing its bytes over.
 */
#include "lanternox_files/patch/patch_package.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/read_file.h"
#include "lanternox_files/patch/patch_errors.h"

namespace lanternox_files {

namespace {

using json = nlohmann::json;

// The one entry name holding the manifest; it is also kept out of patch.includes and refused as an
// .include or .incbin target.
constexpr const char* MANIFEST = "patch.json";
// The only value of the manifest's "version" accepted.
constexpr int PACKAGE_VERSION = 1;

// zip_discard closes the archive without writing anything back, which suits an archive opened only
// for reading.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// An entry name must stay inside the package: relative, no "." or ".." parts, no backslashes or
// control characters.
bool safe_entry_name(const std::string& name) {
    // An empty or absolute name is refused at once; colons are refused with the control
    // characters, which also keeps out drive prefixes.
    if (name.empty() || name.front() == '/') return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '\\' || c == ':') return false;
    }
    std::string_view rest = name;
    // One trailing slash marks a folder entry and is dropped before the parts are checked, so
    // "src/" passes but "src//" leaves an empty part and fails.
    if (rest.back() == '/') rest.remove_suffix(1);
    size_t start = 0;
    while (true) {
        const size_t slash = rest.find('/', start);
        // Each slash-separated part must be non-empty and not "." or "..": "src/a.s" passes, while
        // "a//b", "./a" and "src/../a" fail.
        std::string_view part = rest.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

// Every entry's bytes by name, read with the limits checked on what really comes out.
std::map<std::string, std::vector<uint8_t>> read_entries(std::span<const uint8_t> bytes, const std::string& package) {
    auto fail = [&](const std::string& why) { return PatchPackageError("The patch package " + package + " " + why); };
    zip_error_t error;
    zip_error_init(&error);
    // The source reads straight from the caller's bytes; the last argument 0 tells libzip not to
    // free them, so `bytes` must outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) throw fail("cannot be read.");
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // When opening fails the source is still ours to free; once opened, the archive owns it
        // and ZipCloser releases both.
        zip_source_free(source);
        zip_error_fini(&error);
        throw fail("is not a zip archive.");
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // The limit counts folder entries too, since every index is counted before folders are
    // skipped.
    if (count < 0 || static_cast<uint64_t>(count) > PATCH_PACKAGE_MAX_ENTRIES) {
        throw fail("has more than " + std::to_string(PATCH_PACKAGE_MAX_ENTRIES) + " entries.");
    }
    std::map<std::string, std::vector<uint8_t>> entries;
    uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
            throw fail("has an unreadable entry.");
        }
        const std::string name = stat.name;
        if (!safe_entry_name(name)) throw fail("has the entry \"" + name + "\", which points outside the package.");
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // For entries made on Unix the upper 16 bits of the external attributes hold the file
        // mode, which shows a symbolic link; entries from other systems, or whose attributes
        // cannot be read, are not tested.
        if (zip_file_get_external_attributes(archive.get(), index, 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16)) {
            throw fail("has the entry \"" + name + "\", which is a link.");
        }
        // Folders pass the name and link checks but add no entry; a file name seen twice is
        // refused rather than letting one copy win.
        if (name.back() == '/') continue;  // a folder
        if (entries.contains(name)) throw fail("has the entry \"" + name + "\" twice.");
        std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive.get(), index, 0));
        if (!file) throw fail("has the entry \"" + name + "\", which cannot be read.");
        std::vector<uint8_t> data;
        // The 64 KiB buffer is reused for every read; data grows by exactly what each read
        // returns.
        uint8_t buffer[65536];
        while (true) {
            // Never more than one byte past what the limit leaves, so going past it shows.
            const uint64_t left = PATCH_PACKAGE_MAX_BYTES - total;
            // With 10 bytes left under the limit, 11 are asked for: if all 11 come, total passes
            // the limit and the package is refused, while an entry ending exactly at the limit
            // reads its 10 bytes and then 0.
            const uint64_t wanted = left < sizeof buffer ? left + 1 : sizeof buffer;
            const zip_int64_t got = zip_fread(file.get(), buffer, wanted);
            if (got < 0) throw fail("has the damaged entry \"" + name + "\".");
            if (got == 0) break;
            total += static_cast<uint64_t>(got);
            // The total spans all entries, so the limit caps the whole unpacked package, not each
            // file.
            if (total > PATCH_PACKAGE_MAX_BYTES) throw fail("unpacks to more than 16 MiB.");
            data.insert(data.end(), buffer, buffer + got);
        }
        entries.emplace(name, std::move(data));
    }
    return entries;
}

// Reads typed values out of patch.json, turning each absence or wrong type into a
// PatchPackageError that names the package and the place, such as a marker with no "offset".
class Manifest {
public:
    Manifest(const std::string& package_name) : package(package_name) {}

    // Declared noreturn so callers can write `if (bad) m.fail(...)` and then use the value as
    // valid.
    [[noreturn]] void fail(const std::string& why) const {
        throw PatchPackageError("The patch package " + package + " has a bad patch.json: " + why);
    }

    const json& member(const json& object, const char* key, const char* where) const {
        auto it = object.find(key);
        if (it == object.end()) fail(std::string(where) + " has no \"" + key + "\".");
        return *it;
    }
    // With required false a missing key gives an empty string, so an absent optional field and an
    // empty one look the same to callers; a present value of another type still fails.
    std::string text(const json& object, const char* key, const char* where, bool required = true) const {
        auto it = object.find(key);
        if (it == object.end()) {
            if (required) fail(std::string(where) + " has no \"" + key + "\".");
            return {};
        }
        if (!it->is_string()) fail(std::string(where) + "'s \"" + key + "\" is not a text.");
        return it->get<std::string>();
    }
    // A number written as a JSON number or as a "0x..." text.
    uint32_t word(const json& object, const char* key, const char* where) const {
        const json& value = member(object, key, where);
        // Only non-negative JSON integers up to 0xffffffff pass here; negatives, fractions and
        // larger numbers fall through and then fail.
        if (value.is_number_unsigned() && value.get<uint64_t>() <= 0xffffffffu) return value.get<uint32_t>();
        if (value.is_string()) {
            const std::string t = value.get<std::string>();
            // The text needs "0x" or "0X" and one to eight hex digits, so it never exceeds
            // 0xffffffff: "0x1A" gives 26, while "0x", "0x123456789" and "26" are refused.
            if (t.size() > 2 && t.size() <= 10 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X') &&
                t.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
                return static_cast<uint32_t>(std::stoul(t.substr(2), nullptr, 16));
            }
        }
        fail(std::string(where) + "'s \"" + key + "\" is not a number from 0 to 0xffffffff.");
    }

private:
    std::string package;
};

// A top-level entry name: safe and without any slash, so "a.inc" qualifies and "src/a.inc" does
// not.
bool plain_name(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && safe_entry_name(name);
}

// The statements of an assembly text as the assembler splits them (at line breaks and ';'),
// with comments ("@" to the end of the line, "#" starting a line, "/* */") taken out and strings
// and character constants kept whole, so nothing inside them can hide a statement from the check
// below. A character constant is a quote and the character after it ('@, '" or '; stand for a
// number, not a comment, a string or a separator), or a quote, a backslash and the character after
// them ('\"); a closing quote after it belongs to it ('a').
std::vector<std::string> asm_statements(const std::string& text) {
    // Starts with one empty statement; each '\n' or ';' in code opens the next, so there is always
    // one more statement than separators, some of them empty.
    std::vector<std::string> statements(1);
    enum class State { CODE, STRING, LINE_COMMENT, BLOCK_COMMENT } state = State::CODE;
    // line_start is true after a line break and stays true over spaces and tabs, so "  # note" is
    // a comment; after ';' it is false, so in "nop; #x" the "#x" is kept.
    bool line_start = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (state) {
            case State::STRING:
                statements.back() += c;
                // Inside a string a backslash takes the next character with it, so an escaped
                // quote does not end the string, and a ';' or '@' inside one stays text.
                if (c == '\\' && i + 1 < text.size()) {
                    statements.back() += text[++i];
                } else if (c == '"') {
                    state = State::CODE;
                }
                continue;
            // Block comments are dropped whole, line breaks included, so a comment spanning lines
            // does not split the statement around it.
            case State::BLOCK_COMMENT:
                if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') {
                    state = State::CODE;
                    ++i;
                }
                continue;
            // The line break ending a line comment falls through to the separator check below and
            // still opens a new statement.
            case State::LINE_COMMENT:
                if (c != '\n') continue;
                state = State::CODE;
                break;
            case State::CODE:
                break;
        }
        if (c == '\n' || c == ';') {
            statements.emplace_back();
            line_start = c == '\n';
            continue;
        }
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '@') {
            // A macro's "\@" (its expansion count) starts no comment. Only this pair is joined:
            // joining others ("\;", "\"") could hide from the check a statement the assembler sees.
            statements.back() += c;
            statements.back() += text[++i];
            line_start = false;
        } else if (c == '\'') {
            // For 'a' end becomes i + 3 and all three characters are kept; for '\" the backslash
            // adds one more; for '; only the quote and ';' are kept, so that ';' separates
            // nothing.
            size_t end = std::min(i + 2, text.size());
            if (end < text.size() && text[i + 1] == '\\') ++end;
            if (end < text.size() && text[end] == '\'') ++end;
            statements.back().append(text, i, end - i);
            // i is left on the last character taken, since the loop's ++i moves past it.
            i = end - 1;
            line_start = false;
        } else if (c == '@' || (c == '#' && line_start)) {
            state = State::LINE_COMMENT;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            state = State::BLOCK_COMMENT;
            ++i;
        } else {
            // An opening quote is copied and switches to STRING, where the closing quote is added.
            if (c == '"') state = State::STRING;
            statements.back() += c;
            if (c != ' ' && c != '\t') line_start = false;
        }
    }
    return statements;
}

// Lower-cases byte by byte through unsigned char, as std::tolower needs for bytes outside ASCII.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A package's sources are assembled on the user's computer, so they may read no file but the
// package's own: every .include and .incbin names a plain file of the package in a plain string,
// and no directive is made up by macro substitution (a statement starting "\arg" or ".inc\arg")
// or under .altmacro, where the check could not see what it reads. Returns why a statement is refused, or nothing.
// `included` gets the package file an accepted .include names.
std::optional<std::string> refused_statement(const std::string& statement,
                                             const std::map<std::string, std::vector<uint8_t>>& entries,
                                             std::optional<std::string>& included) {
    // Cleared first, so it is set only when this statement is an accepted .include of a package
    // file.
    included.reset();
    size_t at = 0;
    std::string token;
    while (true) {
        // Each pass skips blanks and takes the text up to a blank, quote or colon; text ending at
        // a colon is a label and is skipped, so in "1: .include" and "l:.incbin" the directive
        // after the labels is the one checked.
        at = statement.find_first_not_of(" \t\r", at);
        // A blank statement, or one holding only labels, is allowed.
        if (at == std::string::npos) return std::nullopt;
        const size_t end = statement.find_first_of(" \t\r\":", at);
        // Labels ("name:", "1:", also without a blank after them) come before the statement proper.
        if (end != std::string::npos && statement[end] == ':') {
            at = end + 1;
            continue;
        }
        token = statement.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end;
        break;
    }
    const std::string name = lower(token);
    // For example "\op" and ".inc\x" are both refused here, whatever follows them.
    if (token.front() == '\\' || (token.front() == '.' && token.find('\\') != std::string::npos)) {
        return "builds a directive by macro substitution";
    }
    // Names are compared lower-cased, so ".INCLUDE" and ".AltMacro" are caught as well; every
    // other directive or instruction is accepted as it is.
    if (name == ".altmacro") return "uses .altmacro";
    if (name != ".include" && name != ".incbin") return std::nullopt;
    const std::string rest = at == std::string::npos ? std::string() : statement.substr(at);
    const size_t open = rest.find_first_not_of(" \t\r");
    // The file name must come first after the directive, in double quotes; the text between the
    // first pair of quotes is taken without escape handling, and a backslash in it is refused
    // below.
    if (open == std::string::npos || rest[open] != '"') return name + " without a quoted file name";
    const size_t close = rest.find('"', open + 1);
    if (close == std::string::npos) return name + " without a quoted file name";
    const std::string file = rest.substr(open + 1, close - open - 1);
    if (file.find('\\') != std::string::npos || !plain_name(file) || file == MANIFEST) {
        return name + " of \"" + file + "\", which is no file of the package";
    }
    // parameters.inc needs no entry, because apply() writes it from the patch's parameters; this
    // holds only for .include, so .incbin of it needs a real entry.
    if (!entries.contains(file) && !(name == ".include" && file == "parameters.inc")) {
        return name + " of \"" + file + "\", which is no file of the package";
    }
    // Only .include targets are followed and checked as assembly; .incbin data is never parsed,
    // and parameters.inc comes from the editor.
    if (name == ".include" && file != "parameters.inc") included = file;
    return std::nullopt;
}

}  // namespace

PatchDefinition read_patch_package(std::span<const uint8_t> bytes, const std::string& package_name) {
    // Entries are unpacked and checked before the manifest is read, so a bad archive is refused
    // whatever patch.json says.
    auto entries = read_entries(bytes, package_name);
    Manifest m(package_name);
    auto manifest_entry = entries.find(MANIFEST);
    if (manifest_entry == entries.end()) m.fail("the file is missing.");
    // With exceptions off, invalid JSON yields a discarded value, which becomes a package error
    // rather than a JSON exception.
    json doc = json::parse(manifest_entry->second.begin(), manifest_entry->second.end(), nullptr, false);
    if (doc.is_discarded()) m.fail("it is not valid JSON.");
    if (!doc.is_object()) m.fail("it is not an object.");
    const json& version = m.member(doc, "version", "the manifest");
    // The version must be a JSON integer equal to PACKAGE_VERSION, so 1.0 or "1" is refused.
    if (!version.is_number_integer() || version.get<int64_t>() != PACKAGE_VERSION) {
        m.fail("its version is not " + std::to_string(PACKAGE_VERSION) + ".");
    }

    PatchDefinition patch;
    patch.name = m.text(doc, "name", "the manifest");
    // A name is 1 to 128 bytes with no control characters; the length counts bytes, so each byte
    // of a multibyte character counts.
    if (patch.name.empty() || patch.name.size() > 128 ||
        std::any_of(patch.name.begin(), patch.name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
        m.fail("the name is empty, too long or holds control characters.");
    }
    patch.author = m.text(doc, "author", "the manifest", false);
    patch.description = m.text(doc, "description", "the manifest", false);
    const std::string category = m.text(doc, "category", "the manifest");
    // The category must be one of the keys in the category table; unlike built-in patches, which
    // fall back to OTHER, a package with an unknown key is refused.
    auto known = patch_category_from_key(category);
    if (!known) m.fail("the category \"" + category + "\" is unknown.");
    patch.category = *known;

    // depends_on is optional; its names keep their order, and duplicates are kept.
    if (auto it = doc.find("depends_on"); it != doc.end()) {
        if (!it->is_array()) m.fail("\"depends_on\" is not a list.");
        for (const json& name : *it) {
            if (!name.is_string() || name.get<std::string>().empty()) m.fail("\"depends_on\" holds something other than names.");
            patch.depends_on.push_back(name.get<std::string>());
        }
    }
    if (auto it = doc.find("removal_version"); it != doc.end()) {
        // removal_version is 1 to 4 non-negative integers of at most 9999, such as [2, 0].
        if (!it->is_array() || it->empty() || it->size() > 4) m.fail("\"removal_version\" is not a version.");
        std::vector<int> removal;
        for (const json& part : *it) {
            if (!part.is_number_unsigned() || part.get<uint64_t>() > 9999) m.fail("\"removal_version\" is not a version.");
            removal.push_back(part.get<int>());
        }
        patch.expected_removal = std::move(removal);
    }

    // Sources may include the package's other top-level texts.
    for (const auto& [name, data] : entries) {
        // Every top-level entry but the manifest becomes an include under its plain name, blobs
        // and hunk sources too; entries in folders are left out, so sources can include only
        // top-level files.
        if (name != MANIFEST && plain_name(name)) patch.includes.emplace(name, std::string(data.begin(), data.end()));
    }

    const json& editions = m.member(doc, "editions", "the manifest");
    if (!editions.is_object()) m.fail("\"editions\" is not an object.");
    // Edition ids are not checked against known editions; the patcher looks up only the ROM's own
    // edition.
    for (const auto& [edition_id, edition_json] : editions.items()) {
        if (!edition_json.is_object()) m.fail("the edition \"" + edition_id + "\" is not an object.");
        PatchEdition edition;
        {
            // Without a marker no one could tell whether the patch is in, and it could not be applied.
            const json& markers = m.member(edition_json, "markers", "an edition");
            if (!markers.is_array()) m.fail("the markers of \"" + edition_id + "\" are not a list.");
            if (markers.empty()) m.fail("the edition \"" + edition_id + "\" has no marker.");
            for (const json& marker_json : markers) {
                if (!marker_json.is_object()) m.fail("a marker of \"" + edition_id + "\" is not an object.");
                PatchMarker marker{.binary = m.text(marker_json, "binary", "a marker"),
                                   .offset = m.word(marker_json, "offset", "a marker"),
                                   .original = m.word(marker_json, "original", "a marker"),
                                   .applied = m.word(marker_json, "applied", "a marker")};
                // A marker whose original and applied words match could never tell the two states
                // apart.
                if (marker.original == marker.applied) m.fail("a marker cannot tell applied from original.");
                edition.markers.push_back(std::move(marker));
            }
        }
        const json& hunks = m.member(edition_json, "hunks", "an edition");
        if (!hunks.is_array()) m.fail("the hunks of \"" + edition_id + "\" are not a list.");
        if (hunks.empty()) m.fail("the edition \"" + edition_id + "\" has no hunk.");
        for (const json& hunk_json : hunks) {
            if (!hunk_json.is_object()) m.fail("a hunk of \"" + edition_id + "\" is not an object.");
            // Offsets and size limits are only parsed here; whether a hunk fits its binary is
            // checked when the patch is applied.
            PatchHunk hunk{.binary = m.text(hunk_json, "binary", "a hunk"), .offset = m.word(hunk_json, "offset", "a hunk")};
            if (hunk_json.contains("max_size")) hunk.max_size = m.word(hunk_json, "max_size", "a hunk");
            const std::string source = m.text(hunk_json, "source", "a hunk", false);
            const std::string blob = m.text(hunk_json, "blob", "a hunk", false);
            // Exactly one of source and blob must be given and non-empty: both, neither, or only
            // empty texts fail.
            if (source.empty() == blob.empty()) m.fail("a hunk needs either a \"source\" or a \"blob\".");
            const std::string& file = source.empty() ? blob : source;
            // The named file may be any entry, in a folder or not; a source is stored as text, a
            // blob as raw bytes, and origin keeps the entry name for messages and for the check
            // below.
            auto entry = entries.find(file);
            if (entry == entries.end()) m.fail("the hunk file \"" + file + "\" is not in the package.");
            if (blob.empty()) {
                hunk.source.assign(entry->second.begin(), entry->second.end());
            } else {
                hunk.blob = entry->second;
            }
            hunk.origin = file;
            edition.hunks.push_back(std::move(hunk));
        }
        patch.editions.emplace(edition_id, std::move(edition));
    }
    // The hunk sources and every file they include, followed through the includes.
    std::vector<std::pair<std::string, std::string>> pending;
    // Only source hunks start the walk; a source shared by several hunks or editions is queued
    // more than once but checked once.
    for (const auto& edition : patch.editions) {
        for (const PatchHunk& hunk : edition.second.hunks) {
            if (!hunk.blob) pending.emplace_back(hunk.origin, hunk.source);
        }
    }
    std::set<std::string> checked;
    while (!pending.empty()) {
        // Taking from the back makes the walk depth-first; the order does not change the outcome,
        // since every reached file is checked.
        auto [file, text] = std::move(pending.back());
        pending.pop_back();
        // insert gives false for a file already checked, which also ends include cycles such as
        // a.inc including b.inc including a.inc.
        if (!checked.insert(file).second) continue;
        for (const std::string& statement : asm_statements(text)) {
            std::optional<std::string> included;
            if (auto why = refused_statement(statement, entries, included)) {
                throw PatchPackageError("The patch package " + package_name + " reads outside itself: " + file + " " +
                                        *why + ".");
            }
            if (included) {
                // at cannot miss: refused_statement sets included only for names found in entries.
                const auto& included_bytes = entries.at(*included);
                pending.emplace_back(*included, std::string(included_bytes.begin(), included_bytes.end()));
            }
        }
    }
    return patch;
}

PatchDefinition read_patch_package_file(const std::filesystem::path& path) {
    // Messages use only the file name, not the full path.
    const std::string name = path.filename().string();
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) throw PatchPackageError("The patch package " + name + " cannot be read: " + error.message());
    // Compression only shrinks a valid package, so a file twice the unpacked limit is refused unread.
    if (size > 2 * PATCH_PACKAGE_MAX_BYTES) throw PatchPackageError("The patch package " + name + " is too large.");
    std::vector<uint8_t> bytes;
    try {
        bytes = lxbase::read_file(path);
    } catch (const std::exception& e) {
        throw PatchPackageError("The patch package " + name + " cannot be read: " + e.what());
    }
    return read_patch_package(bytes, name);
}

}  // namespace lanternox_files
