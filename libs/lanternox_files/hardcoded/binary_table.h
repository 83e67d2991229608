#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lanternox_files {

class Pmd2Data;
struct Pmd2Binary;
struct Pmd2BinaryBlock;

// The element types of tables inside the game binaries: little-endian integers.
enum class TableElement { U8, U16, U32, I8, I16, I32 };

// A block's `type` attribute: one element ("u16") or a fixed-length array of them ("u16[32]").
struct TableType {
    TableElement element = TableElement::U8;
    size_t count = 1;

    // Throws lanternox_files::Error for a text that names no known type.
    static TableType parse(std::string_view text);
    size_t element_size() const;
    size_t byte_length() const { return element_size() * count; }
    long long min() const;
    long long max() const;
};

// A table of a game binary: a named block of the static data whose type the table's family
// knows. The block is found by name, so no offset appears in code; a data file whose block is
// missing, of another type or of a length that does not match its type is refused before
// anything is read or written.
class BinaryTable {
public:
    // Throws lanternox_files::Error when the static data has no such block or it does not hold
    // `expected_type`.
    static BinaryTable find(const Pmd2Data& data, std::string_view binary, std::string_view block,
                            std::string_view expected_type);

    // Throws FormatError when the binary's bytes end before the block does.
    std::vector<long long> read(std::span<const uint8_t> bytes) const;
    long long read_one(std::span<const uint8_t> bytes) const;

    // Checks everything before the first write, so a refused call leaves `bytes` untouched:
    // Error for a list of another length than the table's or bytes that end before the block,
    // OverflowError for a value its element cannot hold.
    void write(std::span<const long long> values, std::vector<uint8_t>& bytes) const;
    void write_one(long long value, std::vector<uint8_t>& bytes) const;
    // The same checks without writing: lets a family that writes several tables refuse the whole
    // call before its first write.
    void check(std::span<const long long> values, std::span<const uint8_t> bytes) const;

    const std::string& binary_name() const { return binary; }
    const std::string& block_name() const { return name; }
    uint32_t offset() const { return start; }
    const TableType& type() const { return table_type; }

private:
    void check_bytes(size_t size) const;

    std::string binary;
    std::string name;
    uint32_t start = 0;
    TableType table_type;
};

// The one value of a single-element block.
long long read_table_value(std::span<const uint8_t> bytes, const Pmd2Data& data, std::string_view binary,
                           std::string_view block, std::string_view type);
void write_table_value(long long value, std::vector<uint8_t>& bytes, const Pmd2Data& data, std::string_view binary,
                       std::string_view block, std::string_view type);

}  // namespace lanternox_files
