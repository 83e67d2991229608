/*
 * Describes fixed tables inside game binaries, whose offset, length and element type come from the
 * static data, and reads or writes their values. TableType::parse turns a type text such as
 * "i16[3]" into an element and a count. BinaryTable::find looks a block up by binary and block
 * name, checks its declared type and length against that text, and returns a table with its start
 * offset. read decodes little-endian values with sign extension; write first checks the value
 * count, every value's range and the bounds, and only then changes bytes. read_table_value and
 * write_table_value repeat the lookup on every call.
 */
#include "lanternox_files/hardcoded/binary_table.h"

#include <charconv>
#include <limits>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_files {

namespace {

// One row for each element kind, giving its type-text name, byte size and the range of values it
// holds.
struct ElementInfo {
    std::string_view name;
    TableElement element;
    size_t size;
    long long min;
    long long max;
};

constexpr ElementInfo ELEMENTS[] = {
    {"u8", TableElement::U8, 1, 0, std::numeric_limits<uint8_t>::max()},
    {"u16", TableElement::U16, 2, 0, std::numeric_limits<uint16_t>::max()},
    {"u32", TableElement::U32, 4, 0, std::numeric_limits<uint32_t>::max()},
    {"i8", TableElement::I8, 1, std::numeric_limits<int8_t>::min(), std::numeric_limits<int8_t>::max()},
    {"i16", TableElement::I16, 2, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()},
    {"i32", TableElement::I32, 4, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},
};

const ElementInfo& info(TableElement element) {
    for (const ElementInfo& candidate : ELEMENTS) {
        if (candidate.element == element) return candidate;
    }
    throw Error("unknown table element");
}

// Inverse of parse: count 1 gives just the element name, e.g. "u16", and any other count gives
// e.g. "u16[4]".
std::string type_text(const TableType& type) {
    std::string text(info(type.element).name);
    if (type.count != 1) text += "[" + std::to_string(type.count) + "]";
    return text;
}

}  // namespace

// Text without '[' gets count 1. Otherwise the text must end in ']' and hold a decimal count from
// 1 to 0x100000 that from_chars consumes entirely. "i32[2]" gives I32 with count 2, while "u8[]",
// "u8[3a]" and "u8[3]x" fail.
TableType TableType::parse(std::string_view text) {
    std::string_view element = text;
    size_t count = 1;
    if (const size_t open = text.find('['); open != std::string_view::npos) {
        element = text.substr(0, open);
        std::string_view digits = text.substr(open + 1);
        if (digits.empty() || digits.back() != ']')
            throw Error("The table type '" + std::string(text) + "' is not valid.");
        digits.remove_suffix(1);
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
        if (error != std::errc() || end != digits.data() + digits.size() || count == 0 || count > 0x100000) {
            throw Error("The table type '" + std::string(text) + "' has no valid length.");
        }
    }
    for (const ElementInfo& candidate : ELEMENTS) {
        if (candidate.name == element) return {candidate.element, count};
    }
    throw Error("The table type '" + std::string(text) + "' names no known element.");
}

size_t TableType::element_size() const {
    return info(element).size;
}
long long TableType::min() const {
    return info(element).min;
}
long long TableType::max() const {
    return info(element).max;
}

BinaryTable BinaryTable::find(const Pmd2Data& data, std::string_view binary, std::string_view block,
                              std::string_view expected_type) {
    const Pmd2Binary* section = data.bin_sections.find(binary);
    const Pmd2BinaryBlock* found = section ? section->blocks.find(block) : nullptr;
    const std::string where = "The block " + std::string(block) + " of " + std::string(binary);
    if (found == nullptr) throw Error(where + " is missing from the static data.");
    // Types are compared as text before parsing, so "u8[1]" and "u8" do not match here.
    if (found->type != expected_type) {
        throw Error(where + " has the type '" + found->type + "', expected '" + std::string(expected_type) + "'.");
    }
    BinaryTable table;
    table.binary = std::string(binary);
    table.name = std::string(block);
    table.start = found->offset;
    table.table_type = TableType::parse(expected_type);
    // The block's recorded length must equal what the parsed type needs.
    if (found->length != table.table_type.byte_length()) {
        throw Error(where + " is " + std::to_string(found->length) + " bytes long, its type needs " +
                    std::to_string(table.table_type.byte_length()) + ".");
    }
    return table;
}

void BinaryTable::check_bytes(size_t size) const {
    // Two comparisons are used so that start + length is never computed. A 100-byte binary with
    // start 96 fits a u16[2] table (4 bytes) but not a u32[2].
    if (size < start || size - start < table_type.byte_length()) {
        throw FormatError(binary, "the table " + name + " runs past the end of the binary (" + std::to_string(size) +
                                      " bytes) at " + std::to_string(start));
    }
}

std::vector<long long> BinaryTable::read(std::span<const uint8_t> bytes) const {
    check_bytes(bytes.size());
    const size_t size = table_type.element_size();
    const bool is_signed = table_type.min() < 0;
    std::vector<long long> values;
    values.reserve(table_type.count);
    for (size_t i = 0; i < table_type.count; ++i) {
        const size_t at = start + i * size;
        uint64_t raw = 0;
        // Little-endian: byte b is shifted left by 8·b.
        for (size_t b = 0; b < size; ++b) raw |= static_cast<uint64_t>(bytes[at + b]) << (8 * b);
        long long value = static_cast<long long>(raw);
        // Sign extension: for i16, raw 0xFFFE has its top bit set, so 65534 − 65536 = −2.
        if (is_signed && (raw >> (8 * size - 1)) != 0) value -= static_cast<long long>(1ULL << (8 * size));
        values.push_back(value);
    }
    return values;
}

// For a table from find, parse forbids count 0, so the list is never empty.
long long BinaryTable::read_one(std::span<const uint8_t> bytes) const {
    return read(bytes).front();
}

// Checks the value count, then each value against the element range (OverflowError carries the
// bounds), then the bytes' length. write calls this before any byte changes.
void BinaryTable::check(std::span<const long long> values, std::span<const uint8_t> bytes) const {
    if (values.size() != table_type.count) {
        throw Error("The table " + name + " of " + binary + " holds " + std::to_string(table_type.count) +
                    " values, not " + std::to_string(values.size()) + ".");
    }
    for (const long long value : values) {
        if (value < table_type.min() || value > table_type.max()) {
            throw OverflowError(std::to_string(value) + " does not fit " + type_text({table_type.element, 1}) + " [" +
                                    std::to_string(table_type.min()) + "," + std::to_string(table_type.max()) +
                                    "] (table " + name + " of " + binary + ")",
                                table_type.min(), table_type.max());
        }
    }
    check_bytes(bytes.size());
}

void BinaryTable::write(std::span<const long long> values, std::vector<uint8_t>& bytes) const {
    check(values, bytes);
    const size_t size = table_type.element_size();
    for (size_t i = 0; i < values.size(); ++i) {
        // A negative value is cast to its two's complement and its low bytes are kept, so −2 as
        // i16 gives FE FF.
        const auto raw = static_cast<uint64_t>(values[i]);
        for (size_t b = 0; b < size; ++b) bytes[start + i * size + b] = static_cast<uint8_t>(raw >> (8 * b));
    }
}

void BinaryTable::write_one(long long value, std::vector<uint8_t>& bytes) const {
    write(std::span<const long long>(&value, 1), bytes);
}

// Looks the block up in the static data on every call. Callers handling many values can keep the
// BinaryTable from find instead.
long long read_table_value(std::span<const uint8_t> bytes, const Pmd2Data& data, std::string_view binary,
                           std::string_view block, std::string_view type) {
    return BinaryTable::find(data, binary, block, type).read_one(bytes);
}

void write_table_value(long long value, std::vector<uint8_t>& bytes, const Pmd2Data& data, std::string_view binary,
                       std::string_view block, std::string_view type) {
    BinaryTable::find(data, binary, block, type).write_one(value, bytes);
}

}  // namespace lanternox_files
