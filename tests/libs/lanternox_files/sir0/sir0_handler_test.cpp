/*
 * Tests the SIR0 handler by wrapping a small model whose content holds pointers, then checking the
 * bytes the handler writes and reads. NameTable lays out names, a pointer table and a header, and
 * returns content-relative pointer offsets; the handler shifts them by the 16-byte file header.
 * The tests cover a full round trip, a byte layout worked out by hand, padding with 0xAA, saving
 * through the generic Handler interface, refusing inconsistent containers on write, rejecting
 * malformed files on read, and a mutation sweep over a valid file.
 */
#include "lanternox_files/sir0/sir0_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

// A small SIR0-wrapped format with pointers of both kinds: a header (where the data pointer
// points) holding a pointer to a table, and a table of pointers to NUL-terminated names.
//   names (each NUL-terminated, padded to 4) | table: u32 per name | header: u32 table, u32 count
class NameTable : public Sir0Serializable {
public:
    std::vector<std::string> names;

    // Reads the header at data_pointer and then each name through the table. Pointers here are
    // content offsets, because the container has already removed the file header.
    static std::shared_ptr<NameTable> sir0_unwrap(std::span<const uint8_t> content, uint32_t data_pointer) {
        lxbase::ByteReader reader(content, "NAMES");
        reader.seek(data_pointer, "header");
        uint32_t table = reader.u32("table pointer");
        uint32_t count = reader.u32("count");
        reader.seek(table, "table");
        reader.checked_count(count, 4, "count");
        auto model = std::make_shared<NameTable>();
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t at = reader.u32("name pointer");
            // The length runs from at to the end of content; the min stops the subtraction from
            // wrapping when at is past the end (size 100, at 120 gives length 0).
            auto rest = reader.span_at(at, content.size() - std::min<size_t>(at, content.size()), "name");
            auto end = std::find(rest.begin(), rest.end(), 0);
            // A name with no NUL before the end of content is rejected rather than read up to the
            // end.
            if (end == rest.end()) reader.fail("name", at, "is not terminated");
            model->names.emplace_back(rest.begin(), end);
        }
        return model;
    }

    // Each word that holds a pointer is recorded in pointer_offsets, while the count is not. For
    // the names "name 0" and "name 7x", the names sit at 0 and 8 (7 and 8 bytes, padded to 4), the
    // table at 16 holds 0 and 8, and the header at 24 holds 16 and 2. This gives pointer_offsets
    // {16, 20, 24} and data_pointer 24.
    Sir0Parts sir0_serialize_parts() const override {
        lxbase::ByteWriter writer;
        std::vector<uint32_t> name_at;
        for (const auto& name : names) {
            name_at.push_back(static_cast<uint32_t>(writer.size()));
            // The width is one more than the name, so a NUL terminator follows the name bytes.
            writer.fixed_string(name, name.size() + 1);
            writer.pad_to(4);
        }
        Sir0Parts parts;
        auto table = static_cast<uint32_t>(writer.size());
        for (uint32_t at : name_at) {
            parts.pointer_offsets.push_back(static_cast<uint32_t>(writer.size()));
            writer.u32(at);
        }
        parts.data_pointer = static_cast<uint32_t>(writer.size());
        // The header's table pointer is itself a pointer, so the handler relocates it like the
        // table entries.
        parts.pointer_offsets.push_back(static_cast<uint32_t>(writer.size()));
        writer.u32(table);
        writer.u32(static_cast<uint32_t>(names.size()));
        parts.content = writer.take();
        return parts;
    }

    std::string to_string() const override { return "NameTable"; }
    std::unique_ptr<Model> clone() const override { return std::make_unique<NameTable>(*this); }
};

// Confirms at compile time that NameTable meets the Sir0Unwrappable concept that
// unwrap_obj<NameTable> relies on.
static_assert(Sir0Unwrappable<NameTable>);

NameTable sample_table(size_t count) {
    NameTable table;
    // The number of 'x' characters cycles through 0 to 4, so name lengths vary and pad_to(4) meets
    // different remainders.
    for (size_t i = 0; i < count; ++i) table.names.push_back("name " + std::to_string(i * 7) + std::string(i % 5, 'x'));
    return table;
}

uint32_t u32_at(const std::vector<uint8_t>& bytes, size_t at) {
    return lxbase::ByteReader(bytes, "test").u32_at(at, "test");
}

TEST(Sir0HandlerTest, WrapsAndUnwrapsAModel) {
    // A count of 0 still writes a header and the one pointer to an empty table.
    for (size_t count : {0u, 1u, 3u, 60u}) {
        NameTable table = sample_table(count);
        auto bytes = FileType::SIR0.serialize(*FileType::SIR0.wrap_obj(table));

        ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "SIR0");
        EXPECT_EQ(bytes.size() % 16, 0u);
        EXPECT_EQ(u32_at(bytes, 8) % 16, 0u) << "pointer list is aligned";
        EXPECT_EQ(u32_at(bytes, 12), 0u);
        // In the file the header's table pointer is a file offset.
        uint32_t header = u32_at(bytes, 4);
        // The content starts after the 16-byte file header, so every stored pointer value grows by
        // 16 in the file.
        EXPECT_EQ(u32_at(bytes, header), u32_at(table.sir0_serialize_parts().content, header - 16) + 16u);

        auto container = FileType::SIR0.deserialize(bytes);
        // Reading shifts the data pointer back to a content offset.
        EXPECT_EQ(container->data_pointer, header - 16);
        auto back = FileType::SIR0.unwrap_obj<NameTable>(*container);
        EXPECT_EQ(back->names, table.names) << count << " names";
        // Writing what was read gives the same file.
        EXPECT_EQ(FileType::SIR0.serialize(*container), bytes);
    }
}

// The layout of a content of 0x200 bytes with pointers at content offsets 0 and 0x1f0, worked
// out by hand: deltas 4, 4, 8 (to file offset 0x10) and 0x1f0 (to 0x200, two 7-bit groups).
TEST(Sir0HandlerTest, WritesThePublicLayout) {
    Sir0 container;
    container.content.assign(0x200, 0);
    lxbase::put_u32(container.content, 0, 0x1f0);
    lxbase::put_u32(container.content, 0x1f0, 0x200);  // one past the end is a valid target
    container.content_pointer_offsets = {0x1f0, 0};    // order does not matter to the writer
    container.data_pointer = 0x20;

    auto bytes = FileType::SIR0.serialize(container);
    // The data pointer is 0x20 + 0x10 = 0x30, and the pointer list starts at 0x10 + 0x200 = 0x210,
    // which is already 16-aligned.
    const std::vector<uint8_t> header = {'S', 'I', 'R', '0', 0x30, 0, 0, 0, 0x10, 0x02, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16), header);
    EXPECT_EQ(u32_at(bytes, 0x10), 0x200u);
    EXPECT_EQ(u32_at(bytes, 0x200), 0x210u);
    // The list starts with the two header pointers at file offsets 4 and 8. 0x1f0 is 3 × 128 +
    // 0x70, so it is written as 0x83 (with the continuation bit set) and then 0x70, and a zero
    // byte ends the list.
    std::vector<uint8_t> list = {0x04, 0x04, 0x08, 0x83, 0x70, 0x00};
    list.resize(16, 0xAA);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 0x210, bytes.end()), list);

    auto back = FileType::SIR0.deserialize(bytes);
    EXPECT_EQ(back->content, container.content);
    // Read offsets come back in ascending order and leave out the two header pointers.
    EXPECT_EQ(back->content_pointer_offsets, (std::vector<uint32_t>{0, 0x1f0}));
    EXPECT_EQ(back->data_pointer, 0x20u);
}

TEST(Sir0HandlerTest, ContentIsPaddedWithAA) {
    // Takes content, pointer offsets and data pointer; here there are 3 content bytes, no pointers
    // and a data pointer of 0.
    Sir0 container({1, 2, 3}, {}, 0);
    auto bytes = FileType::SIR0.serialize(container);
    EXPECT_EQ(
        std::vector<uint8_t>(bytes.begin() + 16, bytes.begin() + 32),
        (std::vector<uint8_t>{1, 2, 3, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}));
}

TEST(Sir0HandlerTest, GenericSaveWrapsUnwrappedModels) {
    NameTable table = sample_table(4);
    const Handler& handler = FileType::SIR0;
    // Through the base Handler, a Sir0Serializable model is wrapped first, so the bytes match an
    // explicit wrap_obj.
    EXPECT_EQ(handler.serialize_model(table, {}), FileType::SIR0.serialize(*FileType::SIR0.wrap_obj(table)));

    class Plain : public Model {
    public:
        std::string to_string() const override { return "Plain"; }
        std::unique_ptr<Model> clone() const override { return std::make_unique<Plain>(); }
    };
    // A model that is not Sir0Serializable cannot be wrapped and is refused with Error.
    EXPECT_THROW(handler.serialize_model(Plain{}, {}), Error);
}

TEST(Sir0HandlerTest, RefusesToWrapInconsistentParts) {
    struct Case {
        const char* name;
        std::function<void(Sir0&)> edit;
    };
    const Case cases[] = {
        {"pointer past content", [](Sir0& c) { c.content_pointer_offsets.push_back(30); }},
        {"pointer value past content", [](Sir0& c) { lxbase::put_u32(c.content, 0, 33); }},
        {"overlapping pointers", [](Sir0& c) { c.content_pointer_offsets.push_back(2); }},
        {"same pointer twice", [](Sir0& c) { c.content_pointer_offsets.push_back(0); }},
        {"data pointer past content", [](Sir0& c) { c.data_pointer = 33; }},
    };
    for (const auto& c : cases) {
        // The base has one pointer at offset 0 with value 0 and a data pointer of 4. Each case
        // edits a fresh copy after the base is shown to serialize.
        Sir0 container(std::vector<uint8_t>(32, 0), {0}, 4);
        ASSERT_NO_THROW(FileType::SIR0.serialize(container));
        c.edit(container);
        EXPECT_THROW(FileType::SIR0.serialize(container), Error) << c.name;
    }
}

// Each case damages a copy of a valid file. Offsets 4 and 8 of the file header and all stored
// pointer values are file offsets, and content ends at 0x30, where the list begins.
TEST(Sir0HandlerTest, RejectsMalformedFiles) {
    // A valid file: 32 bytes of content, pointers at content offsets 0 and 8, each pointing to
    // content offset 16; data pointer at content offset 4. Pointer list at 0x30.
    Sir0 valid(std::vector<uint8_t>(32, 0), {0, 8}, 4);
    lxbase::put_u32(valid.content, 0, 16);
    lxbase::put_u32(valid.content, 8, 16);
    const auto good = FileType::SIR0.serialize(valid);
    ASSERT_EQ(u32_at(good, 8), 0x30u);
    // The first delta is 4, which reaches the data pointer slot of the header.
    ASSERT_EQ(good[0x30], 4);
    ASSERT_NO_THROW(FileType::SIR0.deserialize(good));

    // Cuts the file at the list start and appends a replacement list with no padding.
    auto set_list = [](std::vector<uint8_t> list) {
        return [list](std::vector<uint8_t>& b) {
            b.resize(0x30);
            b.insert(b.end(), list.begin(), list.end());
        };
    };
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> edit;
    };
    // "unknown header pointer" lands on file offset 12, which is neither of the two header
    // pointers. "pointer runs into the list" puts a pointer at 0x2d, whose 4 bytes reach 0x31.
    // "overlapping pointers" puts pointers at 0x10 and 0x12. A u32 needs at most five 7-bit
    // groups, and the long entry uses six bytes. The value 0x0c points into the header, and 0x31
    // lies past the content.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"header only", [](auto& b) { b.resize(12); }},
        {"bad magic", [](auto& b) { b[3] = '1'; }},
        {"list inside header", [](auto& b) { lxbase::put_u32(b, 8, 0x0c); }},
        {"list past end", [](auto& b) { lxbase::put_u32(b, 8, static_cast<uint32_t>(b.size() + 1)); }},
        {"data pointer in header", [](auto& b) { lxbase::put_u32(b, 4, 8); }},
        {"data pointer past content", [](auto& b) { lxbase::put_u32(b, 4, 0x31); }},
        {"list without end", set_list({4, 4, 8})},
        {"entry longer than 5 bytes", set_list({4, 4, 0x80, 0x80, 0x80, 0x80, 0x80, 0x08, 0})},
        {"unknown header pointer", set_list({4, 4, 4, 0})},
        {"pointer runs into the list", set_list({4, 4, 0x25, 0})},
        {"overlapping pointers", set_list({4, 4, 8, 2, 0})},
        {"pointer value below content", [](auto& b) { lxbase::put_u32(b, 0x10, 0x0c); }},
        {"pointer value past content", [](auto& b) { lxbase::put_u32(b, 0x18, 0x31); }},
    };
    for (const auto& c : cases) {
        auto bytes = good;
        c.edit(bytes);
        EXPECT_THROW(FileType::SIR0.deserialize(bytes), FormatError) << c.name;
    }
}

TEST(Sir0HandlerTest, SurvivesDamagedFiles) {
    auto bytes = FileType::SIR0.serialize(*FileType::SIR0.wrap_obj(sample_table(12)));
    auto result = lxtest::mutation_sweep(
        bytes,
        [](std::vector<uint8_t> input) {
            // Every accepted input must also unwrap and then serialize again.
            auto container = FileType::SIR0.deserialize(input);
            FileType::SIR0.unwrap_obj<NameTable>(*container);
            // What was read must write back without complaint.
            FileType::SIR0.serialize(*container);
        },
        3000, 7);
    // gtest only evaluates the streamed message when the check fails, so front() is called only on
    // a non-empty list.
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    // Requiring both rejected and accepted inputs shows the sweep reached both outcomes.
    EXPECT_GT(result.rejected, 0u);
    EXPECT_GT(result.accepted, 0u);
}

}  // namespace
}  // namespace lanternox_files
