#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lanternox_files {

struct Pmd2Symbol;
struct Pmd2SymbolTables;

// How a single value is stored.
enum class SymbolValueKind {
    UNSIGNED,           // little-endian, `size` bytes
    SIGNED,             // little-endian two's complement, `size` bytes
    BOOL,               // one byte: 0 false, anything else true
    POINTER,            // a 32-bit address
    SHIFTED_IMMEDIATE,  // the immediate operand of an ARM data-processing instruction (bits 0-11)
};

// Reads and writes one value of a binary as text. Integers, enums and booleans are decimal ("0" or
// "1" for a boolean), pointers "0x" and eight hex digits. Written texts may be decimal or "0x"
// hexadecimal with an optional sign.
class SymbolValueAccessor {
public:
    SymbolValueAccessor(uint32_t offset, uint32_t size, SymbolValueKind kind, std::string type_name);

    // lxbase::FormatError when the value lies past the end of `binary`.
    std::string read_str(std::span<const uint8_t> binary) const;
    // Stores the text in `buffer`, which stays unchanged on failure: UserValueError saying why
    // (not a number, out of range for the type, no shifted-immediate encoding, past the end).
    void write_str(std::vector<uint8_t>& buffer, std::string_view text) const;

    uint32_t offset() const { return value_offset; }
    uint32_t size() const { return value_size; }
    SymbolValueKind kind() const { return value_kind; }

private:
    uint32_t value_offset;
    uint32_t value_size;
    SymbolValueKind value_kind;
    std::string type;
};

// The read/write description of a symbol: a single value, an array or a struct.
class RWSymbol {
public:
    virtual ~RWSymbol() = default;

    // Lays a symbol over its binary. UnsupportedTypeError for a type without a known layout;
    // UserValueError for a symbol without type or one that does not fit in `binary_length` bytes.
    static std::shared_ptr<const RWSymbol> from_symbol(const Pmd2Symbol& symbol, const Pmd2SymbolTables& tables,
                                                       uint32_t binary_length);
};

class RWSimpleSymbol : public RWSymbol {
public:
    explicit RWSimpleSymbol(SymbolValueAccessor accessor) : value(std::move(accessor)) {}
    const SymbolValueAccessor& get_rw_value() const { return value; }

private:
    SymbolValueAccessor value;
};

// Every element of every dimension, flat in row-major order: element (i, j) of a T[n][m] lies at
// i * m + j.
class RWArraySymbol : public RWSymbol {
public:
    std::vector<std::shared_ptr<const RWSymbol>> elements;
};

class RWStructSymbol : public RWSymbol {
public:
    std::map<std::string, std::shared_ptr<const RWSymbol>, std::less<>> fields;
};

// ARM data-processing immediates: 8 bits rotated right by an even amount. The encoding of a
// value is its 12-bit operand field (rotation in bits 8-11), or none.
std::optional<uint32_t> encode_shifted_immediate(uint32_t value);
uint32_t decode_shifted_immediate(uint32_t instruction);

}  // namespace lanternox_files
