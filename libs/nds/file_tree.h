#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nds/blob.h"

namespace nds::detail {

// The ROM's file system: folders with their entries in table order, and the files' bytes.
// Folders keep an order key (the folder id they were read with, or a later number for folders
// created since) so that writing numbers folders as they were read. Files and folders read from
// an image also keep the file ids they were read with (a folder its first file id), so that the
// writer can give every file its old id back; created ones have NO_ID.
class FileTree {
public:
    static constexpr uint32_t ROOT = 0;
    static constexpr uint32_t NO_ID = UINT32_MAX;

    struct Entry {
        std::string name;
        bool is_folder = false;
        uint32_t index = 0;  // into folders or files
    };
    struct Folder {
        uint32_t order_key = 0;
        uint32_t read_first_id = NO_ID;  // the folder's first file id in the image as read
        std::vector<Entry> entries;
    };

    FileTree();

    size_t folder_count() const { return folders.size(); }
    size_t file_count() const { return files.size(); }
    const Folder& folder_at(uint32_t index) const { return folders[index]; }
    const Blob& file_at(uint32_t index) const { return files[index].blob; }
    uint32_t read_id_at(uint32_t index) const { return files[index].read_id; }
    // Replaces the bytes; the file keeps its id.
    void set_file_at(uint32_t index, Blob blob) { files[index].blob = std::move(blob); }

    // Appends without checks; the reader validates names and ids itself.
    uint32_t add_folder(uint32_t parent, std::string name, uint32_t order_key);
    uint32_t add_file(uint32_t parent, std::string name, Blob blob, uint32_t read_id = NO_ID);
    void set_read_first_id(uint32_t folder, uint32_t id) { folders[folder].read_first_id = id; }
    void set_next_order_key(uint32_t key) { next_order_key = key; }

    std::optional<uint32_t> find_folder(std::string_view path) const;
    std::optional<uint32_t> find_file(std::string_view path) const;

    // Checked additions for the public API (RomError, FileNotFoundError, FileExistsError).
    void create_file(std::string_view path, Blob blob);
    void create_folder(std::string_view path);

    // Calls fn(path, file index) for every file, depth first in table order.
    template <typename Fn>
    void for_each_file(uint32_t folder, std::string& prefix, Fn&& fn) const {
        for (const Entry& entry : folders[folder].entries) {
            size_t keep = prefix.size();
            if (!prefix.empty()) prefix += '/';
            prefix += entry.name;
            if (entry.is_folder) {
                for_each_file(entry.index, prefix, fn);
            } else {
                fn(std::string_view(prefix), entry.index);
            }
            prefix.resize(keep);
        }
    }

private:
    const Entry* find_entry(uint32_t folder, std::string_view name) const;

    struct File {
        Blob blob;
        uint32_t read_id = NO_ID;
    };

    std::vector<Folder> folders;
    std::vector<File> files;
    uint32_t next_order_key = 1;
};

}  // namespace nds::detail
