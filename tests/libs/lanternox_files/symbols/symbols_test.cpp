/*
 * Tests symbol tables read from the XML config and symbols laid over binary data.
 * read_orvik_config parses a document into Pmd2Data, whose symbols hold enums, equivalents,
 * structs and per-binary symbol lists, and BinaryDataGetter queries them. CType parses type text.
 * RWSymbol::from_symbol turns a typed symbol into a tree of array, struct and simple symbols, and
 * each simple one's SymbolValueAccessor reads and writes its value as text in a byte vector.
 * Unknown or unresolvable types throw UnsupportedTypeError; values or layouts that cannot be
 * stored throw UserValueError.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/symbols/binary_data_getter.h"
#include "lanternox_files/symbols/c_type.h"
#include "lanternox_files/symbols/rw_symbol.h"
#include "lanternox_files/symbols/symbol_types.h"

namespace lanternox_files {
namespace {

// The minimal document the reader accepts, with `symbols` as its <Symbols> section.
std::string document(const std::string& symbols) {
    std::string binaries;
    for (const char* name : {"arm9", "overlay0", "overlay9", "overlay10", "overlay11", "overlay13", "overlay29"}) {
        binaries += std::string(R"(<Binary name=")") + name + R"(" loadaddress="0x2000000" length="0x100"/>)";
    }
    return R"(<?xml version="1.0"?>
<Pmd2Data formatversion="1">
  <Editions><Edition id="A" gamecode="AAAA" version="V" region="North" encoding="cp1252"/></Editions>
  <Binaries>)" + binaries + "</Binaries>\n<Symbols>" + symbols + "</Symbols>\n</Pmd2Data>\n";
}

// Holds one of each table kind: enums of size 1 and 4, an enum without values, an equivalent
// giving enum colour a 2-byte size, a struct with fields at offsets 0 and 2, a struct that
// contains itself, and two overlay10 symbols, one without a type.
const std::string TABLES = R"(
    <Enum name="enum colour" size="1"><Value name="RED" value="0"/><Value name="BLUE" value="7"/></Enum>
    <Enum name="enum wide" size="4"><Value name="MINUS" value="-1"/></Enum>
    <Enum name="enum opaque" size="2"/>
    <Equivalent name="struct colour_16" enum="enum colour" size="2"/>
    <Struct name="struct pair" size="4"><Field name="a" offset="0" type="u8"/><Field name="b" offset="2" type="s16"/></Struct>
    <Struct name="struct loop" size="4"><Field name="self" offset="0" type="struct loop"/></Struct>
    <Binary name="overlay10">
      <Symbol name="B" offset="0x10" type="u8" description="b"/>
      <Symbol name="A" offset="0x20"/>
    </Binary>
)";

std::shared_ptr<Pmd2Data> tables_data() {
    // "AAAA" matches the edition's gamecode in document().
    return read_orvik_config(document(TABLES), "AAAA");
}

std::shared_ptr<const RWSymbol> lay(const Pmd2SymbolTables& tables, const std::string& type, uint32_t offset = 0,
                                    uint32_t length = 0x100) {
    // The symbol named X gets the given type at offset and is checked against a binary of length
    // bytes.
    return RWSymbol::from_symbol(Pmd2Symbol{"X", offset, type, ""}, tables, length);
}

const SymbolValueAccessor& accessor(const std::shared_ptr<const RWSymbol>& symbol) {
    // Arrays and structs yield no simple symbol. The logic_error then fails the test instead of
    // dereferencing a null pointer.
    auto simple = std::dynamic_pointer_cast<const RWSimpleSymbol>(symbol);
    if (!simple) throw std::logic_error("not a simple symbol");
    return simple->get_rw_value();
}

TEST(SymbolStaticData, TheShippedDataHasEveryBinaryAndSymbolsWhereTheEditorNeedsThem) {
    auto data = get_orvik_config_for_game_code("LNXE");
    EXPECT_TRUE(data->bin_sections.contains("arm7"));
    for (int i = 0; i <= 35; ++i) EXPECT_TRUE(data->bin_sections.contains("overlay" + std::to_string(i))) << i;
    BinaryDataGetter getter(data);
    for (const char* binary : {"arm9", "overlay10", "overlay11", "overlay29"}) EXPECT_TRUE(getter.has_data_symbols(binary));
    EXPECT_FALSE(getter.has_data_symbols("overlay13"));
    EXPECT_FALSE(getter.has_data_symbols("arm7"));
    // Every typed symbol of the shipped data can be laid over its binary.
    for (const auto& binary : data->symbols.binaries) {
        const uint32_t length = data->bin_sections.get(binary.name).length;
        for (const auto& symbol : binary.symbols) {
            if (symbol.c_type.empty()) continue;
            EXPECT_NO_THROW(RWSymbol::from_symbol(symbol, data->symbols, length)) << symbol.name;
        }
    }
}

TEST(SymbolStaticData, ReadsTablesAndSymbolsInFileOrder) {
    auto data = tables_data();
    BinaryDataGetter getter(data);
    const auto& symbols = getter.get_data_symbols("overlay10");
    ASSERT_EQ(symbols.size(), 2u);
    // B comes first although A sorts before it, so the order is the file's. The prefix "overlay"
    // returns overlay0 first, and the prefixes "arm" and "overlay" together match all seven
    // binaries.
    EXPECT_EQ(symbols[0].name, "B");
    EXPECT_EQ(symbols[0].c_type, "u8");
    EXPECT_EQ(symbols[1].c_type, "");
    EXPECT_TRUE(getter.get_data_symbols("arm9").empty());
    EXPECT_EQ(getter.get_binary_names({"overlay"}).front(), "overlay0");
    EXPECT_EQ(getter.get_binary_names({"arm", "overlay"}).size(), 7u);
    EXPECT_EQ(&getter.get_binary_section_protocol("overlay10"), data->bin_sections.find("overlay10"));

    const auto values = get_enum_values(data->symbols, "enum colour");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1].name, "BLUE");
    EXPECT_EQ(values[1].int_value, 7);
    // The valueless enum opaque is left out of the enum list, and asking for its values throws.
    // get_enum_equivalent_type maps an equivalent to its enum and returns any other name
    // unchanged.
    EXPECT_EQ(get_all_enum_types(data->symbols), (std::vector<std::string>{"enum colour", "enum wide"}));
    EXPECT_THROW(get_enum_values(data->symbols, "enum opaque"), UnsupportedTypeError);
    EXPECT_THROW(get_enum_values(data->symbols, "enum nowhere"), UnsupportedTypeError);
    EXPECT_EQ(get_enum_equivalent_type(data->symbols, "struct colour_16"), "enum colour");
    EXPECT_EQ(get_enum_equivalent_type(data->symbols, "u8"), "u8");
    const auto fields = get_struct_fields(data->symbols, "struct pair");
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[1].name, "b");
    EXPECT_EQ(fields[1].type, "s16");
    EXPECT_THROW(get_struct_fields(data->symbols, "struct nowhere"), UnsupportedTypeError);
}

TEST(SymbolStaticData, RefusesFaultySymbolTables) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(<Binary name="overlay99"/>)", "unknown binary 'overlay99'"},
        {R"(<Binary name="arm9"><Symbol name="S" offset="0x100" type="u8"/></Binary>)", "outside the binary"},
        {R"(<Enum name="enum e" size="3"/>)", "size other than"},
        {R"(<Struct name="struct s" size="2"><Field name="f" offset="2" type="u8"/></Struct>)", "outside its struct"},
        {R"(<Enum name="enum e" size="1"/><Enum name="enum e" size="1"/>)", "repeats the name"},
        {R"(<Table/>)", "not allowed"},
    };
    for (const auto& [symbols, message] : cases) {
        SCOPED_TRACE(symbols);
        try {
            read_orvik_config(document(symbols), "AAAA");
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(CType, ParsesTextFormsAndDimensions) {
    // Spacing is normalised and dimensions are kept outermost first. The total is 2 * 3 = 6, and
    // dim_down removes the outer dimension. In the last bad case, 4294967295 * 2 elements do not
    // fit in 32 bits.
    const CType array = CType::from_str(" struct  pair [2][ 3 ] ");
    EXPECT_EQ(array.to_string(), "struct pair[2][3]");
    EXPECT_EQ(array.base_type().to_string(), "struct pair");
    EXPECT_EQ(array.dim_sizes(), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(array.get_total_num_elements(), 6u);
    EXPECT_EQ(CType::dim_down_array_type(array).to_string(), "struct pair[3]");
    EXPECT_EQ(CType::dim_down_array_type(CType::dim_down_array_type(array)).to_string(), "struct pair");
    EXPECT_EQ(CType::from_str("char *").to_string(), "char*");
    EXPECT_EQ(CType::from_str("u8").get_total_num_elements(), 1u);
    EXPECT_THROW(CType::dim_down_array_type(CType::from_str("u8")), std::invalid_argument);
    for (const char* bad : {"", "[3]", "u8[0]", "u8[x]", "u8]", "u8[4294967295][2]"}) {
        EXPECT_THROW(CType::from_str(bad), UserValueError) << bad;
    }
}

struct AccessorCase {
    const char* type;
    // read is the text expected for bytes, and written is the bytes expected after writing write.
    std::vector<uint8_t> bytes;  // at offset 1 of the binary
    const char* read;
    const char* write;
    std::vector<uint8_t> written;
};

TEST(SymbolValueAccessor, ReadsAndWritesEachKindOfValue) {
    auto data = tables_data();
    const std::vector<AccessorCase> cases = {
        {"u8", {0xfe}, "254", "0x7f", {0x7f}},
        {"s8", {0xfe}, "-2", "-128", {0x80}},
        {"u16", {0x34, 0x12}, "4660", "65535", {0xff, 0xff}},
        {"s16", {0x00, 0x80}, "-32768", "-1", {0xff, 0xff}},
        {"u32", {0x78, 0x56, 0x34, 0x12}, "305419896", "4294967295", {0xff, 0xff, 0xff, 0xff}},
        {"s32", {0xff, 0xff, 0xff, 0xff}, "-1", "2147483647", {0xff, 0xff, 0xff, 0x7f}},
        {"i16", {0xff, 0x7f}, "32767", "+3", {0x03, 0x00}},
        {"bool", {0x00}, "0", "1", {0x01}},
        {"bool", {0x05}, "1", "0", {0x00}},
        {"enum colour", {0x07}, "7", "0", {0x00}},
        {"enum wide", {0xff, 0xff, 0xff, 0xff}, "-1", "5", {0x05, 0x00, 0x00, 0x00}},
        {"enum opaque", {0x01, 0x02}, "513", "2", {0x02, 0x00}},
        {"struct colour_16", {0x07, 0x00}, "7", "300", {0x2c, 0x01}},
        {"char*", {0x00, 0x10, 0x00, 0x02}, "0x02001000", "0x020000FF", {0xff, 0x00, 0x00, 0x02}},
        // MOV r0, #0x3f000000 (0x3f rotated right by 8): the other bits of the word stay.
        {DATA_PROCESSING_INSTRUCTION_TYPE, {0x3f, 0x04, 0xa0, 0xe3}, "1056964608", "255", {0xff, 0x00, 0xa0, 0xe3}},
        {DATA_PROCESSING_INSTRUCTION_TYPE, {0x3f, 0x04, 0xa0, 0xe3}, "1056964608", "1024", {0x01, 0x0b, 0xa0, 0xe3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.write);
        auto symbol = lay(data->symbols, c.type, 1);
        // The binary is filled with 0xaa and the value sits at offset 1, so comparing the whole
        // vector also catches writes outside the value's bytes. Values are little-endian: {0x34,
        // 0x12} reads as 0x1234 = 4660. bool reads any non-zero byte as 1. Writing 300 through the
        // 2-byte equivalent stores 0x012C as {0x2c, 0x01}.
        std::vector<uint8_t> binary(0x100, 0xaa);
        std::copy(c.bytes.begin(), c.bytes.end(), binary.begin() + 1);
        EXPECT_EQ(accessor(symbol).read_str(binary), c.read);
        accessor(symbol).write_str(binary, c.write);
        std::vector<uint8_t> expected(0x100, 0xaa);
        std::copy(c.written.begin(), c.written.end(), expected.begin() + 1);
        EXPECT_EQ(binary, expected);
        EXPECT_EQ(accessor(symbol).read_str(binary).empty(), false);
    }
}

TEST(SymbolValueAccessor, RefusesTextsItCannotStoreAndSaysWhy) {
    auto data = tables_data();
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        {"u8", "256", "out of range"},
        {"u8", "-1", "out of range"},
        {"s8", "128", "out of range"},
        {"s16", "-32769", "out of range"},
        {"u32", "4294967296", "out of range"},
        {"bool", "2", "out of range"},
        {"enum colour", "256", "out of range"},
        {"char*", "-1", "out of range"},
        {"u16", "twelve", "not a number"},
        {"u16", "", "not a number"},
        {"u16", "12abc", "not a number"},
        {"u16", "99999999999999999999999", "not a number"},
        {DATA_PROCESSING_INSTRUCTION_TYPE, "257", "shifted immediate"},
        {DATA_PROCESSING_INSTRUCTION_TYPE, "0x102", "shifted immediate"},
    };
    // Every refused text must throw UserValueError with its reason and leave the binary
    // byte-for-byte as before. 257 and 0x102 each span nine bits, so neither is an 8-bit value
    // under an even rotation.
    for (const auto& [type, text, reason] : cases) {
        SCOPED_TRACE(std::string(type) + " '" + text + "'");
        auto symbol = lay(data->symbols, type);
        std::vector<uint8_t> binary(0x100, 0x11);
        const std::vector<uint8_t> before = binary;
        try {
            accessor(symbol).write_str(binary, text);
            ADD_FAILURE() << "accepted";
        } catch (const UserValueError& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
        EXPECT_EQ(binary, before);
    }
}

TEST(SymbolValueAccessor, ShiftedImmediatesEncodeEveryRotatedByte) {
    for (uint32_t imm8 : {0x01u, 0x81u, 0xffu}) {
        for (int rotation = 0; rotation < 16; ++rotation) {
            // The value is imm8 rotated right by 2 * rotation. The % 32 turns the left shift into
            // 0 when rotation is 0, because shifting a uint32_t by 32 is undefined.
            const uint32_t value = (imm8 >> (2 * rotation)) | (imm8 << ((32 - 2 * rotation) % 32));
            auto encoded = encode_shifted_immediate(value);
            ASSERT_TRUE(encoded) << value;
            EXPECT_EQ(decode_shifted_immediate(*encoded), value);
        }
    }
    EXPECT_FALSE(encode_shifted_immediate(0x101));
    EXPECT_FALSE(encode_shifted_immediate(0xff000001));  // more than 8 significant bits, even rotated
}

TEST(RWSymbol, ArraysAreFlatInRowMajorOrderAndStructsHaveTheirFields) {
    auto data = tables_data();
    // Element (1, 2) has flat index 5 and lies at 0x10 + 5 * 2. The second pair starts at 0x20 +
    // 4, so its fields lie at 0x24 and 0x26, and b is SIGNED because its type is s16.
    auto grid = std::dynamic_pointer_cast<const RWArraySymbol>(lay(data->symbols, "s16[2][3]", 0x10));
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->elements.size(), 6u);
    // Element (1, 2) is flat element 1 * 3 + 2.
    EXPECT_EQ(accessor(grid->elements[5]).offset(), 0x10u + 5 * 2);
    EXPECT_EQ(accessor(grid->elements[5]).size(), 2u);

    auto pairs = std::dynamic_pointer_cast<const RWArraySymbol>(lay(data->symbols, "struct pair[2]", 0x20));
    ASSERT_TRUE(pairs);
    auto second = std::dynamic_pointer_cast<const RWStructSymbol>(pairs->elements.at(1));
    ASSERT_TRUE(second);
    EXPECT_EQ(accessor(second->fields.at("a")).offset(), 0x24u);
    EXPECT_EQ(accessor(second->fields.at("b")).offset(), 0x26u);
    EXPECT_EQ(accessor(second->fields.at("b")).kind(), SymbolValueKind::SIGNED);
    // An equivalent type is a single value, not a struct.
    EXPECT_TRUE(std::dynamic_pointer_cast<const RWSimpleSymbol>(lay(data->symbols, "struct colour_16")));
}

TEST(RWSymbol, RefusesSymbolsItCannotLayOut) {
    auto data = tables_data();
    // A self-containing struct has no finite layout. A u32 at 0xfe would need bytes up to 0x101 in
    // a 0x100-byte binary.
    EXPECT_THROW(lay(data->symbols, "enum nowhere"), UnsupportedTypeError);
    EXPECT_THROW(lay(data->symbols, "struct loop"), UnsupportedTypeError);
    EXPECT_THROW(lay(data->symbols, "u32", 0xfe), UserValueError);          // past the end
    EXPECT_THROW(lay(data->symbols, "u8[4096]"), UserValueError);           // larger than the binary
    EXPECT_THROW(lay(data->symbols, "u8[65536][65536]"), UserValueError);   // without building it
    EXPECT_THROW(RWSymbol::from_symbol(Pmd2Symbol{"X", 0, "", ""}, data->symbols, 0x100), UserValueError);
    // A binary shorter than the tables say: reading fails instead of reading past its end.
    auto symbol = lay(data->symbols, "u32", 0xfc);
    std::vector<uint8_t> shorter(0x80);
    EXPECT_THROW(accessor(symbol).read_str(shorter), lxbase::FormatError);
    EXPECT_THROW(accessor(symbol).write_str(shorter, "1"), UserValueError);
}

}  // namespace
}  // namespace lanternox_files
