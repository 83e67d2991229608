#pragma once

#include "lanternox_files/core/handler.h"
#include "lanternox_files/str/str.h"

namespace lanternox_files {

// The per-language string files under MESSAGE/. Both directions need the option
// `string_encoding` (the static data's `string_encoding`): the file does not say how its texts
// are encoded, and guessing would garble them on save.
class StrHandler : public TypedHandler<Str> {
public:
    const char* name() const override { return "STR"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const StrHandler STR;
}

}  // namespace lanternox_files
