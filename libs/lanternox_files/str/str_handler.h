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

// The check of every editor that writes a text into a string file, made before anything changes:
// throws UserValueError "This text cannot be stored in the string file: <reason>." when `text`
// cannot be written in `codec`. A text let through here cannot make a later save of the file fail.
void require_storable(std::string_view text, const StringCodec& codec);
// The same for the encoding the static data names (its `string_encoding`).
void require_storable(std::string_view text, std::string_view encoding);

namespace FileType {
extern const StrHandler STR;
}

}  // namespace lanternox_files
