#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "lanternox_files/core/model.h"

namespace lanternox_files {

// What a model gives to be wrapped in SIR0: its bytes, where its pointers are, and where its own
// header lies. Pointers in `content` hold offsets into `content`.
struct Sir0Parts {
    std::vector<uint8_t> content;
    std::vector<uint32_t> pointer_offsets;
    uint32_t data_pointer = 0;
};

// A model stored inside a SIR0 wrapper. Besides sir0_serialize_parts, a concrete type T provides
//   static std::shared_ptr<T> sir0_unwrap(std::span<const uint8_t> content, uint32_t data_pointer);
// which reads it back from the unwrapped content (pointers relative to the content, every one of
// them still to be bounds-checked by the reader) and throws FormatError for malformed content.
class Sir0Serializable : public Model {
public:
    virtual Sir0Parts sir0_serialize_parts() const = 0;

protected:
    Sir0Serializable() = default;
    Sir0Serializable(const Sir0Serializable&) = default;
    Sir0Serializable& operator=(const Sir0Serializable&) = default;
};

template <typename T>
concept Sir0Unwrappable = std::derived_from<T, Sir0Serializable> &&
    requires(std::span<const uint8_t> content, uint32_t data_pointer) {
    { T::sir0_unwrap(content, data_pointer) } -> std::convertible_to<std::shared_ptr<T>>;
};

}  // namespace lanternox_files
