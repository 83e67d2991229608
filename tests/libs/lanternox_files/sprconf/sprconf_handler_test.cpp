/*
 * Tests for the SPRCONF handler, which converts a Sprconf (per-sprite lists of animation names) to
 * JSON bytes and back, updates one sprite at a time, and loads and stores the file in a ROM. The
 * helpers build Pmd2Sprite values from an index-to-names map and a three-sprite sample. The tests
 * check numeric key order, whole-sprite replacement, keeping unknown top-level keys, and rejection
 * of malformed input with FormatError. They also check that mutated bytes raise no other error,
 * and that stored names replace the static data's names for their sprites only.
 */
#include "lanternox_files/sprconf/sprconf_handler.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "nds/rom.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

// Copies each char to one byte, so JSON literals can be passed to deserialize; text_of is the
// inverse and is used to search the serialized output.
std::vector<uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}
std::string text_of(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Every key of names becomes a Pmd2Index that repeats the key as its own index. An empty list, as
// at index 3 of the sample, still creates an entry.
Pmd2Sprite sprite(uint16_t id, const std::map<uint16_t, std::vector<std::string>>& names) {
    Pmd2Sprite result{id, {}};
    for (const auto& [index, list] : names) result.indices[index] = Pmd2Index{index, list};
    return result;
}

// The ids are chosen so that text order and numeric order disagree: as strings "10" sorts before
// "2", and index "11" sorts before "3". 65535 is the largest uint16 id and carries a multi-byte
// name.
Sprconf sample() {
    Sprconf sprconf;
    FileType::SPRCONF.update(sprconf, sprite(2, {{0, {"Walk"}}, {11, {"Attack", "Strike"}}, {3, {}}}));
    FileType::SPRCONF.update(sprconf, sprite(10, {{1, {"Idle"}}}));
    FileType::SPRCONF.update(sprconf, sprite(65535, {{5, {"Sleep \xE2\x98\x85"}}}));
    return sprconf;
}

TEST(SprconfHandlerTest, RoundTripsInNumericOrder) {
    Sprconf sprconf = sample();
    std::string text = text_of(FileType::SPRCONF.serialize(sprconf));
    // find returns the first position of each quoted key. Numeric order puts 2 before 10 before
    // 65535, while string order would put "10" first.
    EXPECT_LT(text.find("\"2\""), text.find("\"10\"")) << text;
    EXPECT_LT(text.find("\"10\""), text.find("\"65535\"")) << text;
    // Index keys inside sprite 2 follow the same numeric rule, so 3 comes before 11.
    EXPECT_LT(text.find("\"3\""), text.find("\"11\"")) << text;

    auto back = FileType::SPRCONF.deserialize(bytes_of(text));
    // Comparing the whole maps also covers the empty name list and the multi-byte name.
    EXPECT_EQ(back->sprites, sprconf.sprites);
}

TEST(SprconfHandlerTest, UpdateReplacesOneSprite) {
    Sprconf sprconf = sample();
    // update replaces sprite 2 as a whole: its indices 0, 11 and 3 are gone, not merged with 7,
    // and the other sprites stay as they were.
    FileType::SPRCONF.update(sprconf, sprite(2, {{7, {"Hop"}}}));
    EXPECT_EQ(sprconf.sprites.at(2), sprite(2, {{7, {"Hop"}}}));
    EXPECT_EQ(sprconf.sprites.at(10), sprite(10, {{1, {"Idle"}}}));
}

TEST(SprconfHandlerTest, ReadsHandWrittenFiles) {
    // Key order in the input does not matter, and the unknown "note" key is accepted rather than
    // rejected.
    auto model = FileType::SPRCONF.deserialize(
        bytes_of(R"({"sprites": {"4": {"0": ["Walk", "Run"]}}, "version": 1, "note": "added by a later version"})"));
    ASSERT_EQ(model->sprites.size(), 1u);
    EXPECT_EQ(model->sprites.at(4), sprite(4, {{0, {"Walk", "Run"}}}));
}

TEST(SprconfHandlerTest, KeepsTopLevelKeysItDoesNotKnow) {
    auto model = FileType::SPRCONF.deserialize(bytes_of(
        R"({"zeta": {"b": [1, 2.5, null], "a": true}, "version": 1, "sprites": {"4": {"0": ["Walk"]}}, "alpha": "x"})"));
    // Adding sprite 5 before writing shows that the unknown keys survive a change to the model,
    // not only a plain copy.
    FileType::SPRCONF.update(*model, sprite(5, {{1, {"Idle"}}}));
    const std::string text = text_of(FileType::SPRCONF.serialize(*model));

    // Written after the known keys, in the order they were read, with their values unchanged.
    EXPECT_LT(text.find("\"sprites\""), text.find("\"zeta\"")) << text;
    EXPECT_LT(text.find("\"zeta\""), text.find("\"alpha\"")) << text;
    // Members inside an unknown value keep their read order ("b" before "a") and are not sorted.
    EXPECT_LT(text.find("\"b\""), text.find("\"a\"")) << text;
    auto back = FileType::SPRCONF.deserialize(bytes_of(text));
    // other_keys holds each key with its value as compact JSON text: whitespace is dropped and a
    // string value keeps its quotes.
    EXPECT_EQ(back->other_keys, (std::vector<std::pair<std::string, std::string>>{
                                    {"zeta", R"({"b":[1,2.5,null],"a":true})"}, {"alpha", R"("x")"}}));
    EXPECT_EQ(back->sprites.at(4), sprite(4, {{0, {"Walk"}}}));
    EXPECT_EQ(back->sprites.at(5), sprite(5, {{1, {"Idle"}}}));
}

TEST(SprconfHandlerTest, NamesThatAreNotUtf8StillSave) {
    Sprconf sprconf;
    // A name with a byte that is not valid UTF-8 must not make serialize throw. The byte is
    // replaced by the sequence checked below, and that sequence is what reads back.
    FileType::SPRCONF.update(sprconf, sprite(1, {{0, {"bad \xff name"}}}));
    auto back = FileType::SPRCONF.deserialize(FileType::SPRCONF.serialize(sprconf));
    EXPECT_EQ(back->sprites.at(1), sprite(1, {{0, {"bad \xEF\xBF\xBD name"}}}));
}

TEST(SprconfHandlerTest, RejectsMalformedFiles) {
    // Each case must raise FormatError. The cases cover empty or broken syntax, a non-object root,
    // a version that is missing, not an integer, or not 1, and sprites that are missing or not an
    // object. They also cover sprite keys that are negative, zero-padded, non-numeric or above
    // 65535, index keys above 65535 or with spaces, and values that are not arrays of strings or
    // hold invalid UTF-8.
    const char* cases[] = {
        "",
        "{",
        "not json",
        "[]",
        R"({"sprites": {}})",
        R"({"version": "1", "sprites": {}})",
        R"({"version": 2, "sprites": {}})",
        R"({"version": 1})",
        R"({"version": 1, "sprites": []})",
        R"({"version": 1, "sprites": {"-1": {}}})",
        R"({"version": 1, "sprites": {"01": {}}})",
        R"({"version": 1, "sprites": {"x": {}}})",
        R"({"version": 1, "sprites": {"65536": {}}})",
        R"({"version": 1, "sprites": {"1": {"65536": []}}})",
        R"({"version": 1, "sprites": {"1": []}})",
        R"({"version": 1, "sprites": {"1": {" 2": []}}})",
        R"({"version": 1, "sprites": {"1": {"2": "Walk"}}})",
        R"({"version": 1, "sprites": {"1": {"2": [3]}}})",
        R"({"version": 1, "sprites": {"1": {"2": [["Walk"]]}}})",
        "{\"version\": 1, \"sprites\": {\"1\": {\"2\": [\"\xff\"]}}}",
    };
    for (const char* text : cases) EXPECT_THROW(FileType::SPRCONF.deserialize(bytes_of(text)), FormatError) << text;

    // The sprites value is 100000 nested arrays. The error has to come from a nesting limit, with
    // "nested" in its message, not from the later check that sprites is an object.
    std::string deep = R"({"version": 1, "sprites": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    try {
        FileType::SPRCONF.deserialize(bytes_of(deep));
        // Reached only if deserialize returned. Any exception other than FormatError leaves the
        // try block and fails the test.
        ADD_FAILURE() << "deep nesting accepted";
    } catch (const FormatError& error) {
        // Refused while parsing, before any of it was built.
        EXPECT_NE(std::string(error.what()).find("nested"), std::string::npos) << error.what();
    }
}

TEST(SprconfHandlerTest, SurvivesDamagedFiles) {
    auto bytes = FileType::SPRCONF.serialize(sample());
    auto result = lxtest::mutation_sweep(
        bytes, [](std::vector<uint8_t> input) { FileType::SPRCONF.deserialize(input); }, 2000, 3);
    // Mutated inputs may be accepted or rejected, but none may end in an outcome the sweep records
    // as unexpected. At least one must be accepted, so the check covers the success path as well.
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    EXPECT_GT(result.accepted, 0u);
}

TEST(SprconfHandlerTest, LoadLeavesAMissingFileMissingAndStoreAddsIt) {
    nds::Rom rom;
    // A fresh Rom has no MONSTER folder. Load must return an empty Sprconf without creating
    // anything, which the byte-identical saved image proves.
    ASSERT_FALSE(rom.folder_exists("MONSTER"));
    const std::vector<uint8_t> image = rom.save();
    EXPECT_TRUE(FileType::SPRCONF.load(rom)->sprites.empty());
    EXPECT_FALSE(rom.file_exists(SPRCONF_FILENAME));
    EXPECT_EQ(rom.save(), image);

    // The first store adds the file and its folder; later ones replace it.
    FileType::SPRCONF.store(rom, FileType::SPRCONF.serialize(sample()));
    ASSERT_TRUE(rom.file_exists(SPRCONF_FILENAME));
    EXPECT_EQ(FileType::SPRCONF.load(rom)->sprites, sample().sprites);
    // A second store overwrites the file rather than adding one, as the single-entry folder
    // listing below confirms.
    FileType::SPRCONF.store(rom, FileType::SPRCONF.serialize(Sprconf{}));
    EXPECT_TRUE(FileType::SPRCONF.load(rom)->sprites.empty());
    EXPECT_EQ(rom.folder("MONSTER").files, std::vector<std::string>{"sprconf.json"});
}

TEST(SprconfHandlerTest, LoadKeepsAnUnreadableFile) {
    nds::Rom rom;
    rom.create_folder("MONSTER");
    // The folder is created first so that the file can be placed in it.
    rom.create_file(SPRCONF_FILENAME, bytes_of("{broken"));
    EXPECT_THROW(FileType::SPRCONF.load(rom), FormatError);
    // A failed load must not rewrite or remove the file it could not read.
    EXPECT_EQ(text_of(rom.get_file(SPRCONF_FILENAME)), "{broken");
}

TEST(SprconfHandlerTest, RecordedNamesReplaceTheStaticDataOnesOfTheirSprites) {
    // Names recorded for sprite 3 replace that sprite's static-data entry wholesale, including
    // index 25. Sprite 0 keeps the static data's names.
    nds::Rom rom = lanternox_demo::build_demo_rom({.small = true});
    const auto before = get_orvik_config_for_rom(rom);
    ASSERT_TRUE(before->animation_names.contains(0));
    Sprconf sprconf;
    FileType::SPRCONF.update(sprconf, sprite(3, {{0, {"Stroll"}}, {25, {"Rest"}}}));
    FileType::SPRCONF.store(rom, FileType::SPRCONF.serialize(sprconf));
    const auto after = get_orvik_config_for_rom(rom);
    EXPECT_EQ(after->animation_names.at(3), sprite(3, {{0, {"Stroll"}}, {25, {"Rest"}}}));
    EXPECT_EQ(after->animation_names.at(0), before->animation_names.at(0));
    // Recorded nowhere: still absent, so exports fall back to sprite 0.
    EXPECT_FALSE(after->animation_names.contains(4));
    // A damaged configuration leaves the data file's names.
    rom.set_file(SPRCONF_FILENAME, bytes_of("{broken"));
    // With an unreadable configuration the merged result falls back to the static data alone,
    // instead of failing the whole lookup.
    EXPECT_EQ(get_orvik_config_for_rom(rom)->animation_names, before->animation_names);
}

}  // namespace
}  // namespace lanternox_files
