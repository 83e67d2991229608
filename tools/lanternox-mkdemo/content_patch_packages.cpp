// Patch packages (docs/formats.md, "Patch packages") for the patch page and its tests: zip
// archives of a manifest and assembly sources, written into a folder beside a demo ROM.
#include <zip.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "demo_patch_packages.h"

namespace lanternox_demo {

namespace {

// Creates or truncates the zip at `path` and adds each (name, data) pair as an entry. Any failure
// discards the archive instead of closing it, so nothing is written, and throws std::runtime_error
// naming the file.
void write_zip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("Cannot create " + path.string());
    for (const auto& [name, data] : entries) {
        // With freep 0, libzip neither copies nor frees the buffer and reads it only when
        // zip_close writes the archive, so every string in `entries` must outlive that call; the
        // caller's vector does.
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // A source that zip_file_add rejected still belongs to the caller; once it has been
            // added, the archive owns it.
            if (source) zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("Cannot add " + name + " to " + path.string());
        }
    }
    // zip_close is where the entries are actually written; if it fails, the handle stays open and
    // must still be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("Cannot write " + path.string());
    }
}

// Text spliced verbatim into the manifest JSON with no escaping, so the values must not contain
// quotes or backslashes.
struct PackageText {
    std::string name;
    std::string depends_on;  // one patch name
    std::string extra;       // further manifest members, each starting with ","
    std::string marker_offset;
    std::string marker_applied;
    std::string hunks;  // the members of the hunk list
};

// Builds the manifest by string concatenation: depends_on becomes a one-element array, extra
// follows it directly, and the single marker and the hunk list sit under edition LX_NA. With extra
// set to `, "removal_version": [2, 0]` the text reads `"depends_on": ["DemoBaseRoutines"],
// "removal_version": [2, 0],` before editions.
std::string manifest(const PackageText& p) {
    return R"({"version": 1, "name": ")" + p.name + R"(", "author": "Demo author",
 "description": "A patch package of the demo.", "category": "bug_fixes",
 "depends_on": [")" + p.depends_on + "\"]" + p.extra + R"(,
 "editions": {"LX_NA": {"markers": [{"binary": "arm9", "offset": ")" + p.marker_offset +
           R"(", "original": 0, "applied": ")" + p.marker_applied + R"("}],
                        "hunks": [)" + p.hunks + "]}}}\n";
}

}  // namespace

void write_demo_patch_package(const std::filesystem::path& file, const std::string& name) {
    const PackageText text{.name = name,
                           .depends_on = "DemoBaseRoutines",
                           .extra = "",
                           .marker_offset = "0x4aa40",
                           .marker_applied = "0xe3a0c0b1",
                           .hunks = R"({"binary": "arm9", "offset": "0x4aa40", "source": "main.s", "max_size": 16})"};
    // Entry names must match the hunk's source field, here main.s.
    write_zip(file, {{"patch.json", manifest(text)}, {"main.s", "mov r12, #0xb1\n"}});
}

// Writes four packages into the folder, one case each: a removal_version, a hunk running past the
// program end, an unknown dependency, and a file that is no zip. Returns their paths.
DemoPatchPackages write_demo_patch_packages(const std::filesystem::path& folder) {
    // Creates the folder and any missing parents, so the caller need not prepare it.
    std::filesystem::create_directories(folder);
    DemoPatchPackages written{.deprecated = folder / "demo_old_shop.vornpatch",
                              .past_end = folder / "demo_past_end.vornpatch",
                              .orphan = folder / "demo_orphan.vornpatch",
                              .broken = folder / "demo_broken.vornpatch"};
    write_zip(written.deprecated,
              {{"patch.json",
                manifest({.name = DEMO_DEPRECATED_PACKAGE,
                          .depends_on = "DemoBaseRoutines",
                          .extra = R"(, "removal_version": [2, 0])",
                          .marker_offset = "0x4aa80",
                          .marker_applied = "0xe3a0c0a1",
                          .hunks = R"({"binary": "arm9", "offset": "0x4aa80", "source": "shop.s", "max_size": 16})"})},
               {"shop.s", "mov r12, #0xa1\n"}});
    // The first hunk fits; the second starts 4 bytes before the end of the program and is 8 long.
    write_zip(written.past_end,
              {{"patch.json",
                manifest({.name = DEMO_PAST_END_PACKAGE,
                          .depends_on = "DemoBaseRoutines",
                          .extra = "",
                          .marker_offset = "0x4ab00",
                          .marker_applied = "0xe3a0c0a2",
                          .hunks = R"({"binary": "arm9", "offset": "0x4ab00", "source": "fits.s"},
                                      {"binary": "arm9", "offset": "0x4affc", "source": "past.s"})"})},
               {"fits.s", "mov r12, #0xa2\n"},
               {"past.s", "mov r0, #1\nmov r0, #2\n"}});
    // Depends on DEMO_MISSING_PATCH instead of DemoBaseRoutines; otherwise it has the same shape
    // as the others, with its own marker offset.
    write_zip(written.orphan,
              {{"patch.json",
                manifest({.name = DEMO_ORPHAN_PACKAGE,
                          .depends_on = DEMO_MISSING_PATCH,
                          .extra = "",
                          .marker_offset = "0x4ab40",
                          .marker_applied = "0xe3a0c0a3",
                          .hunks = R"({"binary": "arm9", "offset": "0x4ab40", "source": "orphan.s"})"})},
               {"orphan.s", "mov r12, #0xa3\n"}});
    // Written as plain text rather than through write_zip, so the file carries the package
    // extension but is no zip archive.
    std::ofstream(written.broken, std::ios::binary) << "This is no zip archive.\n";
    return written;
}

}  // namespace lanternox_demo
