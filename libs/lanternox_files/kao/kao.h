#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "image/image.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

// The game's portrait file.
inline constexpr const char* PORTRAIT_FILE_PATH = "FONT/kaomado.kao";

// A portrait is KAO_IMG_IMG_DIM x KAO_IMG_IMG_DIM tiles of KAO_IMG_METAPIXELS_DIM pixels each.
inline constexpr int KAO_IMG_METAPIXELS_DIM = 8;
inline constexpr int KAO_IMG_IMG_DIM = 5;
inline constexpr int KAO_IMG_DIM = KAO_IMG_METAPIXELS_DIM * KAO_IMG_IMG_DIM;  // 40
inline constexpr int KAO_PAL_COLORS = 16;
// The slots of one portrait index: face k in slot 2k, the same face flipped in 2k + 1.
inline constexpr int KAO_SUBENTRIES = 40;
// More portrait indices than any game list could address; a file claiming more is damaged.
inline constexpr size_t KAO_MAX_ENTRIES = 65536;

// One portrait: a 16-colour palette (R, G, B; portraits are opaque) and KAO_IMG_DIM x KAO_IMG_DIM
// colour indices, row by row.
class KaoImage {
public:
    static constexpr size_t PIXEL_COUNT = size_t{KAO_IMG_DIM} * KAO_IMG_DIM;

    std::array<lximage::Rgba, KAO_PAL_COLORS> palette{};
    std::array<uint8_t, PIXEL_COUNT> pixels{};  // each below KAO_PAL_COLORS

    // The portrait as an indexed image of KAO_IMG_DIM square with its 16 colours.
    lximage::Image get() const;
    // A portrait from an image of KAO_IMG_DIM square with at most 16 distinct colours (alpha is
    // ignored). An indexed image with a palette of at most 16 entries keeps its indices. Throws
    // UserValueError for any other image.
    static KaoImage from_image(const lximage::Image& image);

    friend bool operator==(const KaoImage&, const KaoImage&) = default;
};

// The portraits of every monster: n_entries portrait indices of KAO_SUBENTRIES slots each. Most
// slots are empty, so only filled ones are kept.
class Kao : public Model {
public:
    static constexpr int SUBENTRIES = KAO_SUBENTRIES;

    Kao() = default;
    explicit Kao(size_t n_entries);

    size_t n_entries() const { return entries; }
    // The slot's portrait, or null for an empty slot and for any index or slot outside the model.
    const KaoImage* get(int64_t index, int64_t slot) const;
    // Both throw Error for an index or slot outside the model; set also for a pixel above colour 15.
    // Stored colours are made opaque.
    void set(int64_t index, int64_t slot, KaoImage image);
    void set_from_img(int64_t index, int64_t slot, const lximage::Image& image);
    // Empties the slot (an empty one stays empty); throws Error for an index or slot outside it.
    void delete_(int64_t index, int64_t slot);
    size_t filled_count() const { return slots.size(); }
    // Filled slots in order of (index, slot).
    const std::map<std::pair<size_t, int>, KaoImage>& filled() const { return slots; }

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<Kao>(*this); }
    friend bool operator==(const Kao& a, const Kao& b) { return a.entries == b.entries && a.slots == b.slots; }

private:
    std::pair<size_t, int> checked_key(int64_t index, int64_t slot) const;

    size_t entries = 0;
    std::map<std::pair<size_t, int>, KaoImage> slots;
};

}  // namespace lanternox_files
