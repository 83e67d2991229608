// lanternox-mkdemo OUT.nds [--small] [--expanded] [--dungeon-errors] [--no-floor-attributes]: writes the demo ROM.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "demo_rom.h"

// Parses the command line into DemoOptions and a single output path, then builds and writes the
// demo ROM there. Usage errors exit with 2, a failed build exits with 1 after printing the
// exception's message, and success exits with 0.
int main(int argc, char** argv) {
    lanternox_demo::DemoOptions options;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) {
            options.small = true;
        } else if (std::strcmp(argv[i], "--expanded") == 0) {
            options.expanded = true;
        } else if (std::strcmp(argv[i], "--dungeon-errors") == 0) {
            options.dungeon_errors = true;
        } else if (std::strcmp(argv[i], "--no-floor-attributes") == 0) {
            options.no_floor_attributes = true;
        } else if (argv[i][0] == '-' || !out.empty()) {
            std::fprintf(stderr, "usage: lanternox-mkdemo OUT.nds [--small] [--expanded] [--dungeon-errors] [--no-floor-attributes]\n");
            return 2;
        } else {
            out = argv[i];
        }
    }
    // With only flags given, no path was ever set.
    if (out.empty()) {
        std::fprintf(stderr, "usage: lanternox-mkdemo OUT.nds [--small] [--expanded] [--dungeon-errors] [--no-floor-attributes]\n");
        return 2;
    }
    try {
        lanternox_demo::write_demo_rom(out, options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lanternox-mkdemo: %s\n", e.what());
        return 1;
    }
    return 0;
}
