/*
 * Computes the SHA-256 digest an approval is bound to and unpacks a plugin zip held in memory into
 * a folder. Extraction runs in two passes: the first reads every entry's metadata through libzip
 * and refuses the whole archive on a name that fails is_safe_plugin_entry_name, a Unix symbolic
 * link or a claimed total over the limit; the second writes the entries in archive order while
 * counting the bytes actually read. ExtractionCleanup records each folder and file the second pass
 * creates, so a PluginError thrown there removes them again unless finish() was reached.
 */
#include "lanternox/core/modules/plugin_archive.h"

#include <glib.h>
#include <sys/stat.h>
#include <zip.h>

#include <fstream>
#include <memory>

#include "lanternox/core/modules/plugin_error.h"

namespace lanternox {

namespace fs = std::filesystem;

namespace {

// Only for entries made on Unix do the high 16 bits of the external attributes hold a file mode,
// which is what S_ISLNK is tested on.
constexpr uint8_t ZIP_OPSYS_UNIX_VALUE = 3;

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Formats the limit for error texts: 536870912 gives "512 MiB", while 1000, not a whole number of
// MiB, gives "1000 bytes".
std::string size_text(uint64_t bytes) {
    constexpr uint64_t MIB = 1024 * 1024;
    return bytes % MIB == 0 ? std::to_string(bytes / MIB) + " MiB" : std::to_string(bytes) + " bytes";
}

// Removes the files and folders an extraction made below its target, unless it finished.
class ExtractionCleanup {
public:
    explicit ExtractionCleanup(fs::path target_folder) : target(std::move(target_folder)) {}
    ExtractionCleanup(const ExtractionCleanup&) = delete;
    ExtractionCleanup& operator=(const ExtractionCleanup&) = delete;
    // Goes in reverse order of creation, so a file is removed before the folder holding it; errors
    // are ignored because this runs while an exception unwinds.
    ~ExtractionCleanup() {
        if (finished) return;
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            std::error_code ignored;
            fs::remove_all(*it, ignored);
        }
    }
    // Creates the missing folders of `relative`, a path below the target.
    void create_folders(const fs::path& relative) {
        fs::path path = target;
        for (const auto& component : relative) {
            path /= component;
            // An existing entry of any kind, even a dangling link, is left alone and not recorded,
            // so cleanup removes only folders it made.
            if (fs::exists(fs::symlink_status(path))) continue;
            fs::create_directory(path);
            made.push_back(path);
        }
    }
    void note_file(const fs::path& path) { made.push_back(path); }
    void finish() { finished = true; }

private:
    fs::path target;
    std::vector<fs::path> made;
    bool finished = false;
};

}  // namespace

std::string plugin_archive_digest(std::span<const uint8_t> bytes) {
    gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, bytes.data(), bytes.size());
    std::string digest = hex;
    g_free(hex);
    return digest;
}

bool is_safe_plugin_entry_name(const std::string& entry_name) {
    // Refuses an empty name, an absolute path and, by the second character, a drive prefix such as
    // "C:".
    if (entry_name.empty() || entry_name.front() == '/') return false;
    if (entry_name.size() >= 2 && entry_name[1] == ':') return false;
    for (unsigned char c : entry_name) {
        // Bytes of 0x80 and above pass, so UTF-8 names are accepted.
        if (c < 0x20 || c == 0x7f || c == '\\') return false;
    }
    // A trailing "/" marks a folder entry; every component before it must be a plain name.
    std::string_view rest = entry_name;
    if (rest.back() == '/') rest.remove_suffix(1);
    // For "pkg/lib.so" the components "pkg" and "lib.so" pass; "pkg//lib.so" gives an empty
    // component and "pkg/../x" a "..", both refused.
    size_t start = 0;
    while (true) {
        size_t slash = rest.find('/', start);
        std::string_view component = rest.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (component.empty() || component == "." || component == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

std::vector<std::string> extract_plugin_archive(std::span<const uint8_t> bytes, const fs::path& target,
                                                const std::string& archive_name, uint64_t max_bytes) {
    auto fail = [&](const std::string& why) -> PluginError {
        return PluginError("The plugin archive " + archive_name + " cannot be used: " + why);
    };
    zip_error_t error;
    zip_error_init(&error);
    // The flag 0 leaves `bytes` owned by the caller, so the span must outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) throw fail("out of memory.");
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // A failed open leaves the source with the caller, so it is freed here.
        zip_source_free(source);
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw fail("it is not a readable zip archive (" + why + ").");
    }
    zip_error_fini(&error);

    // Check every entry before writing anything, so a refused archive leaves nothing behind.
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    struct Entry {
        zip_uint64_t index;
        std::string name;
        bool folder;
    };
    std::vector<Entry> entries;
    uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
            throw fail("entry " + std::to_string(i) + " is unreadable.");
        }
        std::string name = stat.name;
        if (!is_safe_plugin_entry_name(name)) throw fail("the entry \"" + name + "\" points outside its folder.");
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive.get(), index, 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX_VALUE && S_ISLNK(attributes >> 16)) {
            throw fail("the entry \"" + name + "\" is a link.");
        }
        if ((stat.valid & ZIP_STAT_SIZE) == 0) throw fail("the entry \"" + name + "\" has no size.");
        // Subtracting instead of adding keeps a huge claimed size from overflowing `total`; with a
        // 512 MiB limit and 500 MiB claimed, an entry over 12 MiB is refused.
        if (stat.size > max_bytes - total) throw fail("it expands to more than " + size_text(max_bytes) + ".");
        total += stat.size;
        // Empty names were refused above, so back() is defined.
        entries.push_back({index, name, name.back() == '/'});
    }

    // The sizes checked above are what the archive claims; what its entries really expand to is
    // counted while writing, and reads never ask for more than the limit leaves.
    ExtractionCleanup cleanup(target);
    std::vector<std::string> written;
    uint64_t written_bytes = 0;
    for (const auto& entry : entries) {
        const fs::path relative = fs::path(entry.name).relative_path();
        const fs::path destination = target / relative;
        if (entry.folder) {
            cleanup.create_folders(relative);
            continue;
        }
        // Parents are created even when no folder entry lists them.
        cleanup.create_folders(relative.parent_path());
        std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive.get(), entry.index, 0));
        if (!file) throw fail("the entry \"" + entry.name + "\" cannot be read.");
        // A name that is both a file and a folder, or given twice, must not overwrite or follow anything.
        if (fs::exists(fs::symlink_status(destination))) throw fail("the entry \"" + entry.name + "\" is repeated.");
        std::ofstream out(destination, std::ios::binary);
        if (!out) throw fail("the entry \"" + entry.name + "\" cannot be written.");
        // Noted right after creation, so a file left partly written by a later throw is removed
        // too.
        cleanup.note_file(destination);
        char buffer[65536];
        zip_int64_t read = 0;
        while (true) {
            // At most one byte more than the limit leaves, so that going past it shows.
            const uint64_t left = max_bytes - written_bytes;
            // With 100 bytes left the read asks for 101: getting 101 passes the limit and refuses
            // the archive, while an entry of exactly 100 ends at a read of 0.
            const uint64_t wanted = left < sizeof buffer ? left + 1 : sizeof buffer;
            read = zip_fread(file.get(), buffer, wanted);
            // zip_fread gives 0 at the end of the entry and -1 on a read or decompression error;
            // the check after the loop tells them apart.
            if (read <= 0) break;
            written_bytes += static_cast<uint64_t>(read);
            if (written_bytes > max_bytes) throw fail("it expands to more than " + size_text(max_bytes) + ".");
            out.write(buffer, read);
        }
        if (read < 0) throw fail("the entry \"" + entry.name + "\" is damaged.");
        // Closing flushes the stream, so a full disk shows in the state checked next.
        out.close();
        if (!out) throw fail("the entry \"" + entry.name + "\" cannot be written.");
        written.push_back(entry.name);
    }
    // Only here are the made files kept; every throw above leaves finished false.
    cleanup.finish();
    return written;
}

}  // namespace lanternox
