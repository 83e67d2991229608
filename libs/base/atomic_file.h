#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

// Crash-safe file writes, the one way the program replaces a file it keeps (the ROM, the settings,
// the stand-in sprites list): a file is either its old content or its new content at every moment,
// whatever point a crash or power loss cuts the write at. Each write goes to a temporary name in
// the target's folder, is flushed to the disk, and is then renamed over the target; the folder is
// flushed last so the rename itself survives. Failures throw std::filesystem::filesystem_error; a
// temporary file this code created is removed on failure.
namespace lxbase {

inline constexpr std::filesystem::perms DEFAULT_NEW_FILE_PERMISSIONS = std::filesystem::perms(0666);

// The temporary name used for `target`: a hidden sibling, the same on every try, so a write cut
// off by a crash leaves one stale file that the next write replaces, not a new one each time.
std::filesystem::path temporary_path_for(const std::filesystem::path& target);

// Replaces `target` with `bytes`. An existing target keeps its permission bits; a new one gets
// `new_file_permissions` less the process's umask.
void write_file_atomically(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                           std::filesystem::perms new_file_permissions = DEFAULT_NEW_FILE_PERMISSIONS);
void write_file_atomically(const std::filesystem::path& target, std::string_view text,
                           std::filesystem::perms new_file_permissions = DEFAULT_NEW_FILE_PERMISSIONS);
// The same for content held in pieces (a file laid out from parts that live elsewhere in memory):
// the pieces are written in order, straight from where they are, without joining them first.
void write_file_atomically(const std::filesystem::path& target, std::span<const std::span<const uint8_t>> pieces,
                           std::filesystem::perms new_file_permissions = DEFAULT_NEW_FILE_PERMISSIONS);

// Replaces `target` with a copy of `source`.
void copy_file_atomically(const std::filesystem::path& source, const std::filesystem::path& target);

// Makes `target` hold what `source` holds now: a second name for the same file (a hard link) where
// the file system has them, else an atomic copy. Only for a `source` that is never rewritten in
// place afterwards, such as a file the next step replaces with write_file_atomically: the link then
// keeps the old content for as long as `target` exists.
void preserve_file_as(const std::filesystem::path& source, const std::filesystem::path& target);

// Moves `source` over `target` in one step: a rename, or, across file systems, an atomic copy
// followed by removing `source`.
void move_file_over(const std::filesystem::path& source, const std::filesystem::path& target);

// Removes `path` (if present) and flushes its folder, so the removal outlives a crash too.
void remove_file_durably(const std::filesystem::path& path);

// Flushes a folder's entries (renames, creations, removals) to the disk.
void sync_directory(const std::filesystem::path& directory);

}  // namespace lxbase
