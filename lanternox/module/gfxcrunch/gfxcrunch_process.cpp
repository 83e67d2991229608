#include "lanternox/module/gfxcrunch/gfxcrunch_process.h"

#include <glib-unix.h>
#include <glibmm/main.h>
#include <glibmm/spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace lanternox::gfxcrunch {

namespace {

constexpr size_t READ_CHUNK = 64 * 1024;

int exit_code_of(int wait_status) {
    if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
    // Killed by a signal: the shell's convention, never 0.
    if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
    return -1;
}

}  // namespace

GfxcrunchProcess::GfxcrunchProcess(const std::vector<std::string>& argv, const std::filesystem::path& working_dir,
                                   Callbacks callbacks_)
    : callbacks(std::move(callbacks_)) {
    Glib::Pid pid = 0;
    int in_fd = -1;
    Glib::spawn_async_with_pipes(working_dir.string(), argv, Glib::SPAWN_DO_NOT_REAP_CHILD, Glib::SlotSpawnChildSetup(), &pid, &in_fd,
                                 &out.fd, &err.fd);
    child_pid = pid;
    // The converter reads nothing: an empty input ends at once.
    ::close(in_fd);
    for (Stream stream : {Stream::OUT, Stream::ERR}) {
        Pipe& pipe = pipe_of(stream);
        g_unix_set_fd_nonblocking(pipe.fd, TRUE, nullptr);
        pipe.watch = Glib::signal_io().connect(
            [this, stream](Glib::IOCondition condition) { return on_readable(condition, stream); }, pipe.fd,
            Glib::IO_IN | Glib::IO_HUP | Glib::IO_ERR);
    }
    child_watch = Glib::signal_child_watch().connect(sigc::mem_fun(*this, &GfxcrunchProcess::on_child_exit), pid);
}

GfxcrunchProcess::~GfxcrunchProcess() {
    child_watch.disconnect();
    close_pipe(out);
    close_pipe(err);
    if (child_pid > 0 && !exited) {
        ::kill(child_pid, SIGKILL);
        int status = 0;
        while (::waitpid(child_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (child_pid > 0) Glib::spawn_close_pid(child_pid);
}

bool GfxcrunchProcess::on_readable(Glib::IOCondition, Stream stream) {
    if (drain(stream)) return true;
    // The end of the pipe: its last line, and no more watching.
    flush_pending(stream);
    Pipe& pipe = pipe_of(stream);
    ::close(pipe.fd);
    pipe.fd = -1;
    return false;
}

bool GfxcrunchProcess::drain(Stream stream) {
    Pipe& pipe = pipe_of(stream);
    if (pipe.fd < 0) return false;
    char buffer[READ_CHUNK];
    // One chunk per call while the child runs, so a flood on one stream cannot hold the main loop.
    for (int round = 0; round < 1 || exited; ++round) {
        const ssize_t got = ::read(pipe.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (got <= 0) return false;
        pipe.pending.append(buffer, static_cast<size_t>(got));
        size_t start = 0;
        for (size_t nl = pipe.pending.find('\n'); nl != std::string::npos; nl = pipe.pending.find('\n', start)) {
            std::string line = pipe.pending.substr(start, nl + 1 - start);
            start = nl + 1;
            if (callbacks.on_line) callbacks.on_line(stream, line);
        }
        pipe.pending.erase(0, start);
    }
    return true;
}

void GfxcrunchProcess::flush_pending(Stream stream) {
    Pipe& pipe = pipe_of(stream);
    if (pipe.pending.empty()) return;
    std::string line;
    line.swap(pipe.pending);
    if (callbacks.on_line) callbacks.on_line(stream, line);
}

void GfxcrunchProcess::on_child_exit(int, int wait_status) {
    exited = true;
    // Everything the child wrote is in the pipes now; a program it left running in the background
    // may still hold them open, so they are read to what they hold, not to their end.
    for (Stream stream : {Stream::OUT, Stream::ERR}) {
        Pipe& pipe = pipe_of(stream);
        if (pipe.fd >= 0) drain(stream);
        flush_pending(stream);
        close_pipe(pipe);
    }
    ended = true;
    if (callbacks.on_end) callbacks.on_end(exit_code_of(wait_status));
}

void GfxcrunchProcess::close_pipe(Pipe& pipe) {
    pipe.watch.disconnect();
    if (pipe.fd >= 0) ::close(pipe.fd);
    pipe.fd = -1;
}

}  // namespace lanternox::gfxcrunch
