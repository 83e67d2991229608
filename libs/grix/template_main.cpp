// Draws the template image of the tileset exchange package into the file named by its argument.
#include <cstdio>
#include <exception>

#include "grix/template_image.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <template.png>\n", argv[0]);
        return 2;
    }
    try {
        lxgrix::draw_template_image().save_png(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
