// Called as `wine <converter> <in> <out>`. It checks that the converter path names the converter
// file, and acts as LX_STANDIN_MODE says:
//   ok       export (in is a file): copies it to <out>/sprite.wan; import (in is a folder): copies
//            <in>/sprite.wan to <out>; writes a line to each stream; exit 0
//   fail3    a few lines on both streams, exit 3
//   stderr0  lines on standard error only, exit 0
//   flood    1 MiB of lines to standard error, then one line to standard output, exit 0
//   markup   output holding "<b>&" on both streams, exit 0
//   hang     writes its process id on a line, then sleeps until it is killed
//   lines    LX_STANDIN_LINES lines to each stream, interleaved, exit 0
// Wrong arguments: a message on standard error, exit 64.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

int usage(const std::string& why) {
    std::fprintf(stderr, "standin: %s\n", why.c_str());
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return usage("expected converter, input and output");
    const fs::path converter = argv[1];
    const fs::path in = argv[2];
    const fs::path out = argv[3];
    if (converter.filename() != "ppmd_gfxcrunch.exe" || !fs::is_regular_file(converter)) {
        return usage("no converter at " + converter.string());
    }
    const char* mode_env = std::getenv("LX_STANDIN_MODE");
    const std::string mode = mode_env ? mode_env : "ok";

    if (mode == "ok") {
        std::error_code error;
        if (fs::is_directory(in)) {
            fs::copy_file(in / "sprite.wan", out, fs::copy_options::overwrite_existing, error);
        } else if (fs::is_regular_file(in) && fs::is_directory(out)) {
            fs::copy_file(in, out / "sprite.wan", fs::copy_options::overwrite_existing, error);
        } else {
            return usage("input " + in.string() + " or output " + out.string() + " is missing");
        }
        if (error) return usage(error.message());
        std::printf("converted %s\n", in.filename().c_str());
        std::fprintf(stderr, "note: nothing to report\n");
        return 0;
    }
    if (mode == "fail3") {
        std::printf("reading %s\n", in.filename().c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "error: the sprite is broken\n");
        std::fprintf(stderr, "error: giving up\n");
        return 3;
    }
    if (mode == "stderr0") {
        std::fprintf(stderr, "warning: first\n");
        std::fprintf(stderr, "warning: second\n");
        return 0;
    }
    if (mode == "flood") {
        const std::string line(63, 'x');
        for (int i = 0; i < (1 << 20) / 64; ++i) std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        std::printf("flood done\n");
        return 0;
    }
    if (mode == "markup") {
        std::printf("out <b>& x\n");
        std::fflush(stdout);
        std::fprintf(stderr, "err <b>& y\n");
        return 0;
    }
    if (mode == "hang") {
        std::printf("pid %d\n", static_cast<int>(getpid()));
        std::fflush(stdout);
        for (;;) pause();
    }
    if (mode == "lines") {
        const char* count_env = std::getenv("LX_STANDIN_LINES");
        const long count = count_env ? std::strtol(count_env, nullptr, 10) : 1000;
        for (long i = 0; i < count; ++i) {
            std::printf("out line %ld\n", i);
            std::fprintf(stderr, "err line %ld\n", i);
        }
        return 0;
    }
    return usage("unknown mode " + mode);
}
