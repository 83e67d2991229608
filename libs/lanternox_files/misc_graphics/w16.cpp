/*
 * Holds one W16 image as a 16-colour indexed picture. set checks that both sides are whole 8-pixel
 * tiles within 8..256, then reduces the image with to_indexed16. get rebuilds a full image with
 * from_indexed16 from the stored width, height and indices. new_image is simply set on a fresh
 * object with the given placement.
 */
#include "lanternox_files/misc_graphics/w16.h"

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

namespace {

// For example, 24 passes, while 20 (not a multiple of 8) and 264 (above W16_MAX_SIDE) fail.
bool w16_side_ok(int side) {
    return side >= 8 && side <= W16_MAX_SIDE && side % 8 == 0;
}

}  // namespace

W16AtImage W16AtImage::new_image(W16TocEntry toc_entry, const lximage::Image& image) {
    W16AtImage made;
    made.entry = toc_entry;
    made.set(image);
    return made;
}

lximage::Image W16AtImage::get() const {
    return from_indexed16(width, height, data);
}

void W16AtImage::set(const lximage::Image& image) {
    if (!w16_side_ok(image.width()) || !w16_side_ok(image.height())) {
        throw UserValueError("The image dimensions must be a multiple of 8 (from 8 to " +
                             std::to_string(W16_MAX_SIDE) + "), not " + std::to_string(image.width()) + "x" +
                             std::to_string(image.height()) + ".");
    }
    // The conversion runs before any member is assigned. If it throws because there are more than
    // 16 colours, the width, height and data stay as they were.
    Indexed16 converted = to_indexed16(image);
    width = image.width();
    height = image.height();
    data = std::move(converted);
}

std::string W16::to_string() const {
    return "W16(" + std::to_string(images.size()) + " images)";
}

}  // namespace lanternox_files
