#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace lxbase {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd; }
    // close() reports late write errors on some file systems, so it is checked where data matters.
    int close() {
        int result = ::close(fd);
        fd = -1;
        return result;
    }

private:
    int fd;
};

fs::path folder_of(const fs::path& path) {
    fs::path parent = path.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Writing through a symbolic link replaces the file it points to, not the link.
fs::path resolve_target(const fs::path& target) {
    std::error_code error;
    if (fs::is_symlink(target, error)) return fs::canonical(target);
    return target;
}

void write_all(int fd, const uint8_t* data, size_t size, const fs::path& path) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail("Could not write", path, errno);
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

// One gathered write per batch of pieces instead of one call per piece (a ROM has thousands).
void write_all(int fd, std::span<const std::span<const uint8_t>> pieces, const fs::path& path) {
    constexpr size_t MAX_BATCH = 1024;  // IOV_MAX on Linux
    std::vector<iovec> batch;
    batch.reserve(std::min(pieces.size(), MAX_BATCH));
    size_t next = 0;
    size_t skip = 0;  // bytes of pieces[next] already written
    auto skip_empty = [&] {
        while (next < pieces.size() && pieces[next].size() == skip) ++next, skip = 0;
    };
    skip_empty();
    while (next < pieces.size()) {
        batch.clear();
        for (size_t i = next; i < pieces.size() && batch.size() < MAX_BATCH; ++i) {
            const size_t offset = i == next ? skip : 0;
            batch.push_back({const_cast<uint8_t*>(pieces[i].data() + offset), pieces[i].size() - offset});
        }
        ssize_t written = ::writev(fd, batch.data(), static_cast<int>(batch.size()));
        if (written < 0) {
            if (errno == EINTR) continue;
            fail("Could not write", path, errno);
        }
        if (written == 0) fail("Could not write", path, EIO);
        auto left = static_cast<size_t>(written);
        while (left > 0) {
            const size_t rest = pieces[next].size() - skip;
            if (left < rest) {
                skip += left;
                break;
            }
            left -= rest;
            ++next, skip = 0;
        }
        skip_empty();
    }
}

void copy_contents(int from, int to, const fs::path& source, const fs::path& temporary) {
    struct stat info {};
    if (::fstat(from, &info) != 0) fail("Could not read", source, errno);
    auto remaining = static_cast<size_t>(info.st_size);
    bool kernel_copy = true;
    while (remaining > 0 && kernel_copy) {
        ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, remaining, 0);
        if (copied < 0) {
            if (errno == EINTR) continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
                kernel_copy = false;
                break;
            }
            fail("Could not copy", source, errno);
        }
        if (copied == 0) fail("The file shrank while it was copied", source, EIO);
        remaining -= static_cast<size_t>(copied);
    }
    if (remaining == 0) return;
    // copy_file_range advances both file offsets, so a plain loop goes on where it was refused.
    std::vector<uint8_t> buffer(1 << 20);
    while (remaining > 0) {
        ssize_t got = ::read(from, buffer.data(), std::min(buffer.size(), remaining));
        if (got < 0) {
            if (errno == EINTR) continue;
            fail("Could not read", source, errno);
        }
        if (got == 0) fail("The file shrank while it was copied", source, EIO);
        write_all(to, buffer.data(), static_cast<size_t>(got), temporary);
        remaining -= static_cast<size_t>(got);
    }
}

// A file left under the temporary name by an earlier write that was cut off is ours to replace.
// Anything else there (a folder) is not, and makes the write that follows fail.
void remove_stale_temporary(const fs::path& temporary) {
    struct stat existing {};
    if (::lstat(temporary.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode)) {
        if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) fail("Could not remove", temporary, errno);
    }
}

// Fills the temporary sibling of `target` through `fill`, flushes it and renames it over `target`.
void replace_through_temporary(const fs::path& given_target, fs::perms new_file_permissions,
                               const std::function<void(int, const fs::path&)>& fill) {
    const fs::path target = resolve_target(given_target);
    const fs::path temporary = temporary_path_for(target);

    remove_stale_temporary(temporary);

    // O_EXCL with O_NOFOLLOW: never write through a link planted under the temporary name.
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             static_cast<mode_t>(new_file_permissions & fs::perms::mask)));
    if (fd.get() < 0) fail("Could not create the temporary file", temporary, errno);
    try {
        fill(fd.get(), temporary);
        struct stat old_target {};
        if (::stat(target.c_str(), &old_target) == 0 && S_ISREG(old_target.st_mode)) {
            if (::fchmod(fd.get(), old_target.st_mode & 07777) != 0)
                fail("Could not set permissions", temporary, errno);
        }
        if (::fsync(fd.get()) != 0) fail("Could not flush", temporary, errno);
        if (fd.close() != 0) fail("Could not write", temporary, errno);
        if (::rename(temporary.c_str(), target.c_str()) != 0) fail("Could not replace", target, errno);
    } catch (...) {
        if (fd.get() >= 0) fd.close();
        ::unlink(temporary.c_str());
        throw;
    }
    sync_directory(folder_of(target));
}

}  // namespace

fs::path temporary_path_for(const fs::path& target) {
    return target.parent_path() / ("." + target.filename().string() + ".~saving");
}

void write_file_atomically(const fs::path& target, std::span<const uint8_t> bytes, fs::perms new_file_permissions) {
    replace_through_temporary(target, new_file_permissions, [&](int fd, const fs::path& temporary) {
        write_all(fd, bytes.data(), bytes.size(), temporary);
    });
}

void write_file_atomically(const fs::path& target, std::span<const std::span<const uint8_t>> pieces,
                           fs::perms new_file_permissions) {
    replace_through_temporary(target, new_file_permissions,
                              [&](int fd, const fs::path& temporary) { write_all(fd, pieces, temporary); });
}

void write_file_atomically(const fs::path& target, std::string_view text, fs::perms new_file_permissions) {
    write_file_atomically(target, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                          new_file_permissions);
}

void copy_file_atomically(const fs::path& source, const fs::path& target) {
    FileDescriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (from.get() < 0) fail("Could not open", source, errno);
    replace_through_temporary(target, DEFAULT_NEW_FILE_PERMISSIONS, [&](int fd, const fs::path& temporary) {
        copy_contents(from.get(), fd, source, temporary);
    });
}

void preserve_file_as(const fs::path& given_source, const fs::path& target) {
    const fs::path source = resolve_target(given_source);
    const fs::path temporary = temporary_path_for(target);
    remove_stale_temporary(temporary);
    if (::link(source.c_str(), temporary.c_str()) != 0) {
        // File systems without hard links (FAT, some network shares) or another device: copy.
        if (errno == EXDEV || errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS || errno == EMLINK) {
            copy_file_atomically(source, target);
            return;
        }
        fail("Could not link", temporary, errno);
    }
    try {
        // The content may still sit in the page cache only (a file just copied in by the user).
        FileDescriptor fd(::open(temporary.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0) fail("Could not open", temporary, errno);
        if (::fsync(fd.get()) != 0) fail("Could not flush", temporary, errno);
        if (::rename(temporary.c_str(), target.c_str()) != 0) fail("Could not replace", target, errno);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    sync_directory(folder_of(target));
}

void move_file_over(const fs::path& source, const fs::path& given_target) {
    const fs::path target = resolve_target(given_target);
    // rename() of two names of one file succeeds and changes nothing; the source name would stay.
    struct stat source_info {
    }, target_info{};
    if (::stat(source.c_str(), &source_info) == 0 && ::stat(target.c_str(), &target_info) == 0 &&
        source_info.st_dev == target_info.st_dev && source_info.st_ino == target_info.st_ino) {
        remove_file_durably(source);
        return;
    }
    if (::rename(source.c_str(), target.c_str()) == 0) {
        sync_directory(folder_of(target));
        sync_directory(folder_of(source));
        return;
    }
    if (errno != EXDEV) fail("Could not replace", target, errno);
    copy_file_atomically(source, target);
    remove_file_durably(source);
}

void remove_file_durably(const fs::path& path) {
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT) return;
        fail("Could not remove", path, errno);
    }
    sync_directory(folder_of(path));
}

void sync_directory(const fs::path& directory) {
    FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) fail("Could not open folder", directory, errno);
    // Some file systems cannot flush a folder; their entries are as durable as they get.
    if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP) fail("Could not flush folder", directory, errno);
}

}  // namespace lxbase
