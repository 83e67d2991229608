#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace nds::detail {

// Bytes of one file or binary: a view into a shared buffer (the image as read) until someone
// needs a vector of its own. Copies share the buffer, so copying a Rom or reading a 64 MiB image
// copies no file data; set_file replaces the buffer of that one file.
class Blob {
public:
    Blob() = default;
    Blob(std::shared_ptr<const std::vector<uint8_t>> buffer, size_t offset, size_t size)
        : source(std::move(buffer)), start(offset), length(size) {}
    explicit Blob(std::vector<uint8_t> bytes)
        : source(std::make_shared<const std::vector<uint8_t>>(std::move(bytes))), start(0), length(source->size()) {}

    size_t size() const { return length; }
    std::span<const uint8_t> view() const {
        if (!source) return {};
        return std::span<const uint8_t>(*source).subspan(start, length);
    }

    // A vector holding exactly these bytes. The first call on a view copies the bytes out of the
    // shared buffer; the caller serialises calls (Rom holds a mutex).
    const std::vector<uint8_t>& materialize() const {
        if (!source) source = std::make_shared<const std::vector<uint8_t>>();
        if (start != 0 || length != source->size()) {
            auto bytes = view();
            source = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
            start = 0;
        }
        return *source;
    }

private:
    mutable std::shared_ptr<const std::vector<uint8_t>> source;
    mutable size_t start = 0;
    size_t length = 0;
};

}  // namespace nds::detail
