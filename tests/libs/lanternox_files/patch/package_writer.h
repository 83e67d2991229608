/*
 * Writes zip archives for the package tests; an entry can be stored as a Unix symbolic link.
 */
#pragma once

#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lxtest {

// One entry of a zip archive written by the tests; `link` stores it as a symbolic link.
struct ZipEntry {
    std::string name;
    std::string data;
    bool link = false;
};

inline void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("cannot create " + path.string());
    for (const ZipEntry& entry : entries) {
        // A last argument of 0 tells libzip not to free the buffer. libzip reads it at zip_close,
        // while entries is still alive.
        zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) throw std::runtime_error("cannot add " + entry.name);
        if (entry.link) {
            // The Unix mode goes in the upper 16 bits of the external attributes. S_IFLNK marks
            // the entry as a link whose target is its data.
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        }
    }
    if (zip_close(archive) != 0) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace lxtest
