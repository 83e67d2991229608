/*
 * Converts between images and KaoImage, a 16-colour indexed portrait, and keeps a Kao's filled
 * slots in a map keyed by (index, slot). get answers any out-of-range query with null. set,
 * set_from_img and delete_ go through checked_key and throw instead. Stored palette colours are
 * opaque: set and the indexed path of from_image force alpha to 255, and the RGBA path builds
 * colours with alpha 255.
 */
#include "lanternox_files/kao/kao.h"

#include <algorithm>
#include <vector>

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

namespace {

// Keeps red, green and blue and sets alpha to 255.
lximage::Rgba opaque(lximage::Rgba colour) {
    colour.a = 255;
    return colour;
}

}  // namespace

lximage::Image KaoImage::get() const {
    // All 16 palette entries become the image's palette, even ones no pixel uses.
    std::vector<lximage::Rgba> colours(palette.begin(), palette.end());
    auto image = lximage::Image::new_indexed(KAO_IMG_DIM, KAO_IMG_DIM, std::move(colours));
    std::copy(pixels.begin(), pixels.end(), image.data().begin());
    return image;
}

KaoImage KaoImage::from_image(const lximage::Image& image) {
    if (image.width() != KAO_IMG_DIM || image.height() != KAO_IMG_DIM) {
        throw UserValueError("A portrait must be " + std::to_string(KAO_IMG_DIM) + "x" + std::to_string(KAO_IMG_DIM) +
                             " pixels; this image is " + std::to_string(image.width()) + "x" +
                             std::to_string(image.height()) + ".");
    }
    KaoImage out;
    // An indexed image with at most 16 palette entries keeps its indices. Entries past its palette
    // stay at the default colour.
    if (image.is_indexed() && image.palette().size() <= KAO_PAL_COLORS) {
        for (size_t i = 0; i < image.palette().size(); ++i) out.palette[i] = opaque(image.palette()[i]);
        const auto data = image.data();
        for (size_t i = 0; i < PIXEL_COUNT; ++i) {
            // Indices past a short palette read as colour 0 rather than a colour the image lacks.
            out.pixels[i] = data[i] < image.palette().size() ? data[i] : 0;
        }
        return out;
    }
    // Any other image is converted to RGBA, and colours get indices in order of first appearance.
    // If the first pixel is red and the next different colour is blue, red is 0 and blue is 1.
    const auto rgba = image.to_rgba();
    const auto data = rgba.data();
    size_t used = 0;
    for (size_t i = 0; i < PIXEL_COUNT; ++i) {
        // Alpha is forced to 255 before comparing, so two colours that differ only in alpha share
        // one index.
        const lximage::Rgba colour{data[i * 4], data[i * 4 + 1], data[i * 4 + 2], 255};
        size_t found = 0;
        while (found < used && !(out.palette[found] == colour)) ++found;
        if (found == used) {
            // A 17th distinct colour throws, and the partly built portrait is discarded.
            if (used == KAO_PAL_COLORS) {
                throw UserValueError("A portrait may have at most " + std::to_string(KAO_PAL_COLORS) +
                                     " colours; this image has more.");
            }
            out.palette[used++] = colour;
        }
        out.pixels[i] = static_cast<uint8_t>(found);
    }
    return out;
}

Kao::Kao(size_t n_entries) : entries(n_entries) {}

const KaoImage* Kao::get(int64_t index, int64_t slot) const {
    // Negative values are ruled out first, so the cast to uint64_t cannot turn a negative index
    // into a huge one that passes.
    if (index < 0 || static_cast<uint64_t>(index) >= entries || slot < 0 || slot >= SUBENTRIES) return nullptr;
    auto found = slots.find({static_cast<size_t>(index), static_cast<int>(slot)});
    return found != slots.end() ? &found->second : nullptr;
}

std::pair<size_t, int> Kao::checked_key(int64_t index, int64_t slot) const {
    if (index < 0 || static_cast<uint64_t>(index) >= entries) {
        throw Error("Portrait index " + std::to_string(index) + " is outside the portrait file (" +
                    std::to_string(entries) + " entries).");
    }
    if (slot < 0 || slot >= SUBENTRIES) throw Error("Portrait slot " + std::to_string(slot) + " does not exist.");
    return {static_cast<size_t>(index), static_cast<int>(slot)};
}

void Kao::set(int64_t index, int64_t slot, KaoImage image) {
    const auto key = checked_key(index, slot);
    // Every pixel is checked before anything is stored, so a rejected image leaves the slot as it
    // was.
    for (auto pixel : image.pixels) {
        if (pixel >= KAO_PAL_COLORS) throw Error("A portrait's pixel names a colour above 15.");
    }
    for (auto& colour : image.palette) colour = opaque(colour);
    slots.insert_or_assign(key, std::move(image));
}

void Kao::set_from_img(int64_t index, int64_t slot, const lximage::Image& image) {
    // The key is checked before conversion, so a bad index or slot throws Error before the image
    // itself is looked at.
    const auto key = checked_key(index, slot);
    slots.insert_or_assign(key, KaoImage::from_image(image));
}

void Kao::delete_(int64_t index, int64_t slot) {
    // erase of an absent key does nothing, which is why deleting an empty slot is not an error.
    slots.erase(checked_key(index, slot));
}

std::string Kao::to_string() const {
    return "Kao(" + std::to_string(entries) + " entries, " + std::to_string(slots.size()) + " portraits)";
}

}  // namespace lanternox_files
