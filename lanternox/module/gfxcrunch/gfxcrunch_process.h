#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <glibmm/iochannel.h>
#include <sigc++/connection.h>

namespace lanternox::gfxcrunch {

// One run of an external program, watched from the main loop: no shell, standard input empty,
// standard output and standard error read as they come (so a child filling one pipe never stalls
// while the other is waited for), split into lines that keep their line break. Lines of each
// stream arrive in order; once the child has ended, what is left in both pipes is read (output
// first), and then the end is reported with the exit code. Main thread only.
class GfxcrunchProcess {
public:
    enum class Stream { OUT, ERR };
    struct Callbacks {
        std::function<void(Stream stream, const std::string& line)> on_line;
        std::function<void(int exit_code)> on_end;
    };

    // Starts `argv` (argv[0] a path; the search path is not consulted) in `working_dir`. Throws
    // Glib::SpawnError when the program cannot be started. The callbacks run from the main loop,
    // never from inside this constructor.
    GfxcrunchProcess(const std::vector<std::string>& argv, const std::filesystem::path& working_dir,
                     Callbacks callbacks);
    // Ends a child that still runs (killed and reaped, so it is gone on return).
    ~GfxcrunchProcess();
    GfxcrunchProcess(const GfxcrunchProcess&) = delete;
    GfxcrunchProcess& operator=(const GfxcrunchProcess&) = delete;

    bool has_ended() const { return ended; }
    int pid() const { return child_pid; }

private:
    struct Pipe {
        int fd = -1;
        std::string pending;  // a line not yet ended by a line break
        sigc::connection watch;
    };

    bool on_readable(Glib::IOCondition condition, Stream stream);
    void on_child_exit(int pid, int wait_status);
    // Reads what the pipe holds now; false once it reached its end or failed.
    bool drain(Stream stream);
    void flush_pending(Stream stream);
    void close_pipe(Pipe& pipe);
    Pipe& pipe_of(Stream stream) { return stream == Stream::OUT ? out : err; }

    Callbacks callbacks;
    Pipe out;
    Pipe err;
    int child_pid = -1;
    bool exited = false;
    bool ended = false;
    sigc::connection child_watch;
};

}  // namespace lanternox::gfxcrunch
