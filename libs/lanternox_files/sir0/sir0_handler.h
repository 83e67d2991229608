#pragma once

#include <memory>

#include "lanternox_files/core/handler.h"
#include "lanternox_files/sir0/sir0.h"
#include "lanternox_files/sir0/sir0_serializable.h"

namespace lanternox_files {

// Reads and writes the SIR0 pointer-relocation wrapper, and moves models in and out of it.
// Takes no options.
class Sir0Handler : public TypedHandler<Sir0> {
public:
    const char* name() const override { return "SIR0"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    // Writes a Sir0; any other Sir0Serializable model is wrapped first, so a cache entry of
    // (unwrapped model, this handler) saves like every other entry.
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;

    // The model of type T read from the container's content. Throws FormatError for content
    // that T cannot read.
    template <Sir0Unwrappable T>
    std::shared_ptr<T> unwrap_obj(const Sir0& container) const {
        return T::sir0_unwrap(container.content, container.data_pointer);
    }
    // A container holding `model`, ready for serialize.
    std::shared_ptr<Sir0> wrap_obj(const Sir0Serializable& model) const;
};

namespace FileType {
extern const Sir0Handler SIR0;
}  // namespace FileType

}  // namespace lanternox_files
