#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lanternox_files {

// What a finished (or stopped) child process left behind.
struct ProgramResult {
    int exit_code = -1;      // the exit status; -1 when a signal ended it
    bool timed_out = false;  // killed at the time limit
    std::string out;         // standard output, its first MiB
    std::string err;         // standard error, its first MiB
};

// Runs `argv` (argv[0] an absolute path or a name looked up in PATH) without a shell, in the
// folder `working_dir`, with standard input closed. Both output pipes are read while the program
// runs, so neither can fill up and stall it. At `time_limit` the program and everything it started
// in its process group are killed; the result then says so. Throws Error when the program cannot
// be started at all, or cannot be waited for (its outcome is then unknown).
ProgramResult run_program(const std::vector<std::string>& argv, const std::filesystem::path& working_dir,
                          std::chrono::milliseconds time_limit);

// The program's path: `name` itself when it holds a slash, else the first executable of that name
// in the folders of PATH. Empty when there is none.
std::optional<std::filesystem::path> find_program(const std::string& name);

// A fresh private folder below the system's temporary folder, removed with everything in it when
// the object dies.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return folder; }

private:
    std::filesystem::path folder;
};

}  // namespace lanternox_files
