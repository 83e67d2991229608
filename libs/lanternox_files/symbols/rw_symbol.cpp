#include "lanternox_files/symbols/rw_symbol.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <limits>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/static_data/pmd2_symbols.h"
#include "lanternox_files/symbols/c_type.h"
#include "lanternox_files/symbols/symbol_types.h"

namespace lanternox_files {

namespace {

// Structs inside structs deeper than this are taken for a loop in the tables.
constexpr int MAX_STRUCT_DEPTH = 16;

struct Primitive {
    const char* name;
    uint32_t size;
    SymbolValueKind kind;
};

constexpr Primitive PRIMITIVES[] = {
    {"u8", 1, SymbolValueKind::UNSIGNED},  {"u16", 2, SymbolValueKind::UNSIGNED}, {"u32", 4, SymbolValueKind::UNSIGNED},
    {"s8", 1, SymbolValueKind::SIGNED},    {"s16", 2, SymbolValueKind::SIGNED},   {"s32", 4, SymbolValueKind::SIGNED},
    {"i8", 1, SymbolValueKind::SIGNED},    {"i16", 2, SymbolValueKind::SIGNED},   {"i32", 4, SymbolValueKind::SIGNED},
    {"bool", 1, SymbolValueKind::BOOL},
};

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Decimal or "0x" hexadecimal with an optional sign; none for anything else.
std::optional<int64_t> parse_integer(std::string_view text) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    const auto value = static_cast<int64_t>(magnitude);
    return negative ? -value : value;
}

uint32_t read_le(std::span<const uint8_t> bytes, uint32_t offset, uint32_t size) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < size; ++i) value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}

void write_le(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t size, uint32_t value) {
    for (uint32_t i = 0; i < size; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

struct Layout {
    std::shared_ptr<const RWSymbol> symbol;
    uint32_t size;
};

class Builder {
public:
    Builder(const Pmd2SymbolTables& symbol_tables, uint32_t length) : tables(symbol_tables), binary_length(length) {}

    uint32_t size_of(const CType& type, int depth) const {
        const uint64_t total = static_cast<uint64_t>(base_size(type.base_name(), depth)) * type.get_total_num_elements();
        if (total > binary_length) throw UserValueError("The type " + type.to_string() + " is larger than its binary.");
        return static_cast<uint32_t>(total);
    }

    std::shared_ptr<const RWSymbol> build(const CType& type, uint32_t offset, int depth) const {
        const uint32_t size = size_of(type, depth);
        if (offset > binary_length || size > binary_length - offset) {
            throw UserValueError("A value of the type " + type.to_string() + " at 0x" + hex(offset) +
                                 " runs past the end of its binary.");
        }
        if (type.is_array()) {
            const CType element_type = type.base_type();
            const uint32_t element_size = size_of(element_type, depth);
            auto array = std::make_shared<RWArraySymbol>();
            const uint64_t count = type.get_total_num_elements();
            array->elements.reserve(count);
            for (uint64_t i = 0; i < count; ++i) {
                array->elements.push_back(build(element_type, offset + static_cast<uint32_t>(i) * element_size, depth));
            }
            return array;
        }
        const std::string& name = type.base_name();
        if (const Pmd2SymbolStruct* layout = plain_struct(name)) {
            if (depth >= MAX_STRUCT_DEPTH) throw UnsupportedTypeError("The struct " + name + " contains itself.");
            auto result = std::make_shared<RWStructSymbol>();
            for (const auto& field : layout->fields) {
                const CType field_type = CType::from_str(field.type);
                if (size_of(field_type, depth + 1) > layout->size - field.offset) {
                    throw UnsupportedTypeError("The field " + field.name + " runs past the end of the struct " + name +
                                               ".");
                }
                result->fields[field.name] = build(field_type, offset + field.offset, depth + 1);
            }
            return result;
        }
        return std::make_shared<RWSimpleSymbol>(SymbolValueAccessor(offset, size, simple_kind(name), name));
    }

private:
    static std::string hex(uint32_t value) {
        char text[12];
        std::snprintf(text, sizeof text, "%x", value);
        return text;
    }

    const Pmd2SymbolStruct* plain_struct(const std::string& name) const {
        if (name == DATA_PROCESSING_INSTRUCTION_TYPE || tables.equivalents.contains(name)) return nullptr;
        return tables.structs.find(name);
    }

    uint32_t base_size(const std::string& name, int depth) const {
        for (const auto& primitive : PRIMITIVES) {
            if (name == primitive.name) return primitive.size;
        }
        if (name.ends_with('*') || name == DATA_PROCESSING_INSTRUCTION_TYPE) return 4;
        if (const auto* equivalent = tables.equivalents.find(name)) return equivalent->size;
        if (const auto* enumeration = tables.enums.find(name)) return enumeration->size;
        if (const auto* layout = tables.structs.find(name)) {
            if (layout->size == 0) throw UnsupportedTypeError("The struct " + name + " has no size.");
            if (depth >= MAX_STRUCT_DEPTH) throw UnsupportedTypeError("The struct " + name + " contains itself.");
            return layout->size;
        }
        throw UnsupportedTypeError("The type " + name + " is not supported.");
    }

    SymbolValueKind simple_kind(const std::string& name) const {
        for (const auto& primitive : PRIMITIVES) {
            if (name == primitive.name) return primitive.kind;
        }
        if (name.ends_with('*')) return SymbolValueKind::POINTER;
        if (name == DATA_PROCESSING_INSTRUCTION_TYPE) return SymbolValueKind::SHIFTED_IMMEDIATE;
        // Enumerations of four bytes are C ints; narrower ones are stored unsigned.
        const uint32_t size = base_size(name, 0);
        return size == 4 ? SymbolValueKind::SIGNED : SymbolValueKind::UNSIGNED;
    }

    const Pmd2SymbolTables& tables;
    uint32_t binary_length;
};

}  // namespace

std::optional<uint32_t> encode_shifted_immediate(uint32_t value) {
    for (uint32_t rotation = 0; rotation < 16; ++rotation) {
        // Rotating the value left undoes the instruction's rotation right.
        const uint32_t imm8 = std::rotl(value, static_cast<int>(2 * rotation));
        if (imm8 <= 0xff) return (rotation << 8) | imm8;
    }
    return std::nullopt;
}

uint32_t decode_shifted_immediate(uint32_t instruction) {
    const uint32_t rotation = (instruction >> 8) & 0xf;
    return std::rotr(instruction & 0xff, static_cast<int>(2 * rotation));
}

SymbolValueAccessor::SymbolValueAccessor(uint32_t offset, uint32_t size, SymbolValueKind kind, std::string type_name)
    : value_offset(offset), value_size(size), value_kind(kind), type(std::move(type_name)) {}

std::string SymbolValueAccessor::read_str(std::span<const uint8_t> binary) const {
    if (value_offset > binary.size() || value_size > binary.size() - value_offset) {
        throw lxbase::FormatError("Symbol", "a value of the type " + type + " runs past the end of its binary");
    }
    const uint32_t raw = read_le(binary, value_offset, value_size);
    switch (value_kind) {
        case SymbolValueKind::UNSIGNED: return std::to_string(raw);
        case SymbolValueKind::SIGNED: {
            const uint32_t shift = 32 - 8 * value_size;
            return std::to_string(static_cast<int32_t>(raw << shift) >> shift);
        }
        case SymbolValueKind::BOOL: return raw != 0 ? "1" : "0";
        case SymbolValueKind::POINTER: {
            char text[16];
            std::snprintf(text, sizeof text, "0x%08X", raw);
            return text;
        }
        case SymbolValueKind::SHIFTED_IMMEDIATE: return std::to_string(decode_shifted_immediate(raw));
    }
    return {};
}

void SymbolValueAccessor::write_str(std::vector<uint8_t>& buffer, std::string_view text) const {
    if (value_offset > buffer.size() || value_size > buffer.size() - value_offset) {
        throw UserValueError("A value of the type " + type + " runs past the end of its binary.");
    }
    const std::optional<int64_t> parsed = parse_integer(text);
    if (!parsed) throw UserValueError("'" + std::string(trim(text)) + "' is not a number.");
    const int64_t value = *parsed;
    int64_t min = 0;
    int64_t max = 0;
    switch (value_kind) {
        case SymbolValueKind::UNSIGNED: max = (int64_t{1} << (8 * value_size)) - 1; break;
        case SymbolValueKind::SIGNED:
            min = -(int64_t{1} << (8 * value_size - 1));
            max = (int64_t{1} << (8 * value_size - 1)) - 1;
            break;
        case SymbolValueKind::BOOL: max = 1; break;
        case SymbolValueKind::POINTER:
        case SymbolValueKind::SHIFTED_IMMEDIATE: max = 0xffffffff; break;
    }
    if (value < min || value > max) {
        throw UserValueError(std::to_string(value) + " is out of range for the type " + type + " (" +
                             std::to_string(min) + " to " + std::to_string(max) + ").");
    }
    auto raw = static_cast<uint32_t>(value);
    if (value_kind == SymbolValueKind::SHIFTED_IMMEDIATE) {
        const std::optional<uint32_t> operand = encode_shifted_immediate(raw);
        if (!operand) {
            throw UserValueError(std::to_string(value) +
                                 " cannot be encoded as a shifted immediate (8 bits rotated by an even amount).");
        }
        raw = (read_le(buffer, value_offset, 4) & ~0xfffu) | *operand;
    } else if (value_size < 4) {
        raw &= (uint32_t{1} << (8 * value_size)) - 1;
    }
    write_le(buffer, value_offset, value_size, raw);
}

std::shared_ptr<const RWSymbol> RWSymbol::from_symbol(const Pmd2Symbol& symbol, const Pmd2SymbolTables& tables,
                                                      uint32_t binary_length) {
    if (symbol.c_type.empty()) throw UserValueError("The symbol " + symbol.name + " has no type.");
    return Builder(tables, binary_length).build(CType::from_str(symbol.c_type), symbol.offset, 0);
}

}  // namespace lanternox_files
