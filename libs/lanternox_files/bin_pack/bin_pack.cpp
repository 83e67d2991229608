/*
 * Gives bounds-checked access to the items of a pack. get and set both route a bad index through
 * out_of_range, which throws BinPackIndexError naming the index and the pack's size.
 */
#include "lanternox_files/bin_pack/bin_pack.h"

#include "lanternox_files/bin_pack/bin_pack_index_error.h"

namespace lanternox_files {

namespace {

// [[noreturn]] lets get return a reference after the check without a dummy value.
[[noreturn]] void out_of_range(size_t index, size_t size) {
    throw BinPackIndexError("bin pack item " + std::to_string(index) + " is out of range (the pack holds " +
                            std::to_string(size) + " items)");
}

}  // namespace

const std::vector<uint8_t>& BinPack::get(size_t index) const {
    if (index >= entries.size()) out_of_range(index, entries.size());
    return entries[index];
}

void BinPack::set(size_t index, std::vector<uint8_t> data) {
    if (index >= entries.size()) out_of_range(index, entries.size());
    entries[index] = std::move(data);
}

std::string BinPack::to_string() const {
    return "BinPack(" + std::to_string(entries.size()) + " items)";
}

std::unique_ptr<Model> BinPack::clone() const {
    return std::make_unique<BinPack>(*this);
}

}  // namespace lanternox_files
