#pragma once

#include <optional>
#include <string>
#include <string_view>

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

class StringCodec;

// Why `text` cannot be written to a string file in `codec` (it holds a NUL, which ends a string
// in the file, or a character the encoding lacks), or nothing when it can.
std::optional<std::string> unstorable_reason(std::string_view text, const StringCodec& codec);

namespace FileType {
extern const StrHandler STR;
}

}  // namespace lanternox_files
