#include "base/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace lxbase {

namespace {

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

constexpr size_t MIN_BUFFER = 4096;

template <typename Buffer>
Buffer read_into(const std::filesystem::path& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) fail("cannot open file", path, errno);
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{fd};

    // The size is only a hint: files under /proc report none, and a file may change while it is
    // read. One byte of room past it lets the end show without growing the buffer.
    struct stat status {};
    const size_t hint = ::fstat(fd, &status) == 0 && status.st_size > 0 ? static_cast<size_t>(status.st_size) : 0;
    Buffer buffer(hint + 1 < MIN_BUFFER ? MIN_BUFFER : hint + 1, 0);
    size_t used = 0;
    for (;;) {
        if (used == buffer.size()) buffer.resize(buffer.size() * 2);
        const ssize_t got = ::read(fd, buffer.data() + used, buffer.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            fail("cannot read file", path, errno);
        }
        if (got == 0) break;
        used += static_cast<size_t>(got);
    }
    buffer.resize(used);
    return buffer;
}

}  // namespace

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    return read_into<std::vector<uint8_t>>(path);
}

std::string read_text_file(const std::filesystem::path& path) {
    return read_into<std::string>(path);
}

}  // namespace lxbase
