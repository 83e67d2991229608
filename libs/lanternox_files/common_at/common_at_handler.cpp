// Compressed container, version 1 (all numbers little-endian):
// | offset | size | field                                                   |
// |--------|------|---------------------------------------------------------|
// | 0      | 4    | magic "LXAT"                                            |
// | 4      | 1    | version (1)                                             |
// | 5      | 1    | kind: 0 uncompressed, 1 RLE, 2 LZ, 3 ATUPX              |
// | 6      | 2    | reserved, written as 0                                  |
// | 8      | 4    | decompressed size (at most 16 MiB)                      |
// | 12     | 4    | payload size                                            |
// | 16     | n    | payload (the kind's codec, see at_codec.cpp); ends the file |
#include "lanternox_files/common_at/common_at_handler.h"

#include <atomic>
#include <cstring>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/common_at/at_codec.h"
#include "lanternox_files/common_at/compression_not_allowed_error.h"

namespace lanternox_files {

namespace {

constexpr char COMMON_AT_MAGIC[4] = {'L', 'X', 'A', 'T'};
constexpr uint8_t COMMON_AT_VERSION = 1;
// The fixed header before the payload is 16 bytes.
constexpr size_t COMMON_AT_HEADER_SIZE = 16;

// Kind value k maps to bit 1 << k of the allow mask; for example, 3 gives 0x8.
uint32_t bit_of(CommonAtType type) {
    return 1u << static_cast<unsigned>(type);
}

// The switches are read by loader threads while the main thread may set them after a ROM load.
std::atomic<uint32_t> allowed_kinds{bit_of(CommonAtType::UNCOMPRESSED) | bit_of(CommonAtType::RLE) |
                                    bit_of(CommonAtType::LZ)};

}  // namespace

namespace FileType {
// The one handler instance, used through FileType::COMMON_AT.
const CommonAtHandler COMMON_AT;
}

std::shared_ptr<Model> CommonAtHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader reader(data, "AT");
    auto magic = reader.bytes_span(4, "magic");
    // The fail offsets here and below are the byte offsets of the fields in the layout.
    if (std::memcmp(magic.data(), COMMON_AT_MAGIC, 4) != 0) reader.fail("magic", 0, "is not LXAT");
    uint8_t version = reader.u8("version");
    if (version != COMMON_AT_VERSION) reader.fail("version", 4, "is unsupported (" + std::to_string(version) + ")");
    uint8_t kind = reader.u8("kind");
    auto type = common_at_type_from_value(kind);
    // An unknown kind byte gives an empty optional from common_at_type_from_value and is rejected.
    if (!type) reader.fail("kind", 5, "is unknown (" + std::to_string(kind) + ")");
    reader.skip(2, "reserved");
    auto model = std::make_shared<CommonAt>();
    model->type = *type;
    model->decompressed_size = reader.u32("decompressed size");
    // The limit is checked when reading as well as in decompress, so an oversized declaration is
    // refused before the payload is read.
    if (model->decompressed_size > CommonAt::MAX_DECOMPRESSED_SIZE) {
        reader.fail("decompressed size", 8, "exceeds the maximum of 16 MiB");
    }
    uint32_t payload_size = reader.u32("payload size");
    model->payload = reader.vec(payload_size, "payload");
    // The payload must end the file.
    if (reader.remaining() != 0) reader.fail("payload", reader.pos(), "is followed by stray bytes");
    return model;
}

std::vector<uint8_t> CommonAtHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& at = dynamic_cast<const CommonAt&>(model);
    // The model is written as it stands: the allow switches are not consulted, and the payload is
    // not re-encoded.
    lxbase::ByteWriter writer(COMMON_AT_HEADER_SIZE + at.payload.size());
    writer.bytes({reinterpret_cast<const uint8_t*>(COMMON_AT_MAGIC), 4});
    writer.u8(COMMON_AT_VERSION);
    writer.u8(static_cast<uint8_t>(at.type));
    writer.u16(0);
    writer.u32(at.decompressed_size);
    writer.u32(static_cast<uint32_t>(at.payload.size()));
    writer.bytes(at.payload);
    return writer.take();
}

void CommonAtHandler::allow(CommonAtType type) const {
    // fetch_or and fetch_and change the mask in one atomic step, so concurrent allow and disallow
    // calls do not overwrite each other's bits.
    allowed_kinds.fetch_or(bit_of(type));
}
void CommonAtHandler::disallow(CommonAtType type) const {
    allowed_kinds.fetch_and(~bit_of(type));
}
bool CommonAtHandler::is_allowed(CommonAtType type) const {
    return (allowed_kinds.load() & bit_of(type)) != 0;
}

// Checks run in order: allowed kind first, then the size limit, then encoding. The limit keeps the
// size cast to u32 lossless.
CommonAt CommonAtHandler::compress(std::span<const uint8_t> data, CommonAtType type) const {
    if (!is_allowed(type)) {
        throw CompressionNotAllowedError(std::string("Compression with ") + common_at_type_name(type) +
                                         " is not allowed for this ROM.");
    }
    if (data.size() > CommonAt::MAX_DECOMPRESSED_SIZE) {
        throw Error("data of " + std::to_string(data.size()) + " bytes is too large to compress");
    }
    CommonAt at;
    at.type = type;
    at.decompressed_size = static_cast<uint32_t>(data.size());
    at.payload = at_codec::encode(type, data);
    return at;
}

CommonAt CommonAtHandler::compress(std::span<const uint8_t> data) const {
    std::optional<CommonAt> best;
    // Each allowed kind is tried, and the smallest payload is kept. Because the comparison is
    // strict, a tie keeps the earlier kind in this order; for example, LZ and ATUPX at 100 bytes
    // each give LZ.
    for (auto type : {CommonAtType::LZ, CommonAtType::ATUPX, CommonAtType::RLE, CommonAtType::UNCOMPRESSED}) {
        if (!is_allowed(type)) continue;
        CommonAt candidate = compress(data, type);
        if (!best || candidate.payload.size() < best->payload.size()) best = std::move(candidate);
    }
    // This is thrown only when all four kinds are disallowed.
    if (!best) throw CompressionNotAllowedError("No compression kind is allowed.");
    return std::move(*best);
}

}  // namespace lanternox_files
