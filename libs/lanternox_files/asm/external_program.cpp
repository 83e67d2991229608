/*
 * Finds and runs external programs under a time limit and gives them a throwaway working folder.
 * run_program starts the child with posix_spawnp in its own process group and reads its stdout and
 * stderr through two close-on-exec pipes with poll until both close or the deadline passes. It
 * then reaps the child, killing the whole group if the time ran out. find_program resolves a name
 * against PATH. TemporaryFolder makes a unique folder with mkdtemp and deletes its whole tree when
 * it is destroyed.
 */
#include "lanternox_files/asm/external_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "lanternox_files/core/errors.h"

extern char** environ;

namespace lanternox_files {

namespace {

// Limit per stream: bytes past 1 MiB are still read but dropped.
constexpr size_t MAX_OUTPUT = 1024 * 1024;

// Closes the descriptors it holds when the run ends, however it ends.
struct PipePair {
    // -1 marks an end that is already closed, so neither the destructor nor close_end closes a
    // descriptor twice.
    int fd[2] = {-1, -1};
    ~PipePair() {
        for (int& d : fd) {
            if (d >= 0) ::close(d);
        }
    }
    // With O_CLOEXEC the child keeps only the copies dup2 places on descriptors 1 and 2, not the
    // original pipe ends.
    void open() {
        if (::pipe2(fd, O_CLOEXEC) != 0) throw Error(std::string("Cannot create a pipe: ") + std::strerror(errno));
    }
    void close_end(int which) {
        if (fd[which] >= 0) ::close(fd[which]);
        fd[which] = -1;
    }
};

// Owns the spawn actions and attributes so they are destroyed on every way out, including the
// throws in run_program.
struct SpawnSettings {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    SpawnSettings() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

}  // namespace

std::optional<std::filesystem::path> find_program(const std::string& name) {
    // An empty name never matches.
    if (name.empty()) return std::nullopt;
    // A name with a slash is taken as a path, relative to the current folder. It is only checked
    // for execute permission, and PATH is not searched.
    if (name.find('/') != std::string::npos) {
        if (::access(name.c_str(), X_OK) == 0) return std::filesystem::path(name);
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    // With no PATH at all, a fixed list of folders is searched.
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The <= lets the loop reach the entry after a trailing colon. Empty entries are skipped, so
    // "a::b" searches only a and b.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (!folder.empty()) {
            std::filesystem::path candidate = std::filesystem::path(folder) / name;
            struct stat info {};
            // The candidate must be a regular file, because a folder with search permission would
            // pass access() alone.
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

ProgramResult run_program(const std::vector<std::string>& argv, const std::filesystem::path& working_dir,
                          std::chrono::milliseconds time_limit) {
    if (argv.empty()) throw Error("No program to run.");
    PipePair out_pipe, err_pipe;
    out_pipe.open();
    err_pipe.open();

    SpawnSettings settings;
    // Standard input reads /dev/null, so a program that asks for input gets end of file instead of
    // waiting.
    posix_spawn_file_actions_addopen(&settings.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&settings.actions, out_pipe.fd[1], 1);
    posix_spawn_file_actions_adddup2(&settings.actions, err_pipe.fd[1], 2);
    posix_spawn_file_actions_addchdir_np(&settings.actions, working_dir.c_str());
    // Its own process group, so the time limit also ends whatever the program started.
    posix_spawnattr_setpgroup(&settings.attributes, 0);
    posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETPGROUP);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    // Like a shell, posix_spawnp searches PATH itself when argv[0] has no slash.
    const int spawn_error = ::posix_spawnp(&pid, argv[0].c_str(), &settings.actions, &settings.attributes,
                                           args.data(), environ);
    if (spawn_error != 0) throw Error("Cannot start " + argv[0] + ": " + std::strerror(spawn_error));
    // The parent's write ends must close here. While they are open, read never returns 0, and the
    // loop below would only end at the time limit.
    out_pipe.close_end(1);
    err_pipe.close_end(1);

    ProgramResult result;
    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    // A finished stream is marked with fd -1, which poll then ignores.
    pollfd fds[2] = {{out_pipe.fd[0], POLLIN, 0}, {err_pipe.fd[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_pipes = 2;
    char buffer[4096];
    while (open_pipes > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            break;
        }
        // duration_cast rounds the time left down. The extra millisecond makes the next pass see
        // the deadline as passed instead of spinning with a zero timeout.
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()) + 1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            result.timed_out = true;  // cannot watch it any longer: stop it like a hung program
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // revents can also be POLLHUP or POLLERR. The read then returns 0 or fails, and that
            // ends the stream.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                // Kept up to a limit and read on past it, so a chatty program neither stalls nor
                // fills the memory.
                const size_t room = MAX_OUTPUT - std::min(MAX_OUTPUT, sinks[i]->size());
                sinks[i]->append(buffer, std::min(room, static_cast<size_t>(n)));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                // End of file or a real read error ends this stream. EINTR or EAGAIN leave it to
                // be polled again.
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    // A negative pid signals the process group made at spawn, so processes the program started die
    // too.
    if (result.timed_out) ::kill(-pid, SIGKILL);

    int status = 0;
    while (true) {
        // After a kill this waits blockingly. Otherwise WNOHANG is used, so a program that closed
        // its output but keeps running is still held to the deadline.
        const pid_t waited = ::waitpid(pid, &status, result.timed_out ? 0 : WNOHANG);
        if (waited == pid) break;
        if (waited < 0 && errno != EINTR) {
            // The child cannot be waited for (it was reaped elsewhere): its outcome is unknown.
            const int error = errno;
            if (!result.timed_out) ::kill(-pid, SIGKILL);
            throw Error("Cannot wait for " + argv[0] + ": " + std::strerror(error));
        }
        if (result.timed_out) continue;
        // Output closed but the program still runs (it closed its pipes): wait out the limit.
        if (std::chrono::steady_clock::now() >= deadline) {
            result.timed_out = true;
            ::kill(-pid, SIGKILL);
            continue;
        }
        ::usleep(2000);
    }
    // A program ended by a signal, including the kill at the time limit, gets -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
    // mkdtemp overwrites the six X's in place, which is why it gets pattern.data() of a writable
    // string.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw Error("Cannot create a temporary folder: " + std::string(std::strerror(errno)));
    }
    folder = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // Errors are ignored because a destructor must not throw; a folder that cannot be fully
    // removed is left behind.
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace lanternox_files
