/*
 * Tests for the SSA scene handler on the scene files of a small demo ROM, which the first call to
 * scenes_rom builds and later calls reuse. Scenes are read with and without static data, written
 * back byte for byte, exported to indented XML and imported again, and cloned. Further tests check
 * entity decoding in the town scene, that unknown ids are kept, that damaged bytes end only in
 * FormatError or a scene that writes back exactly, and that a failed XML import leaves the scene
 * unchanged.
 */
#include "lanternox_files/ssa/ssa_handler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/ssa/ssa_xml.h"
#include "lanternox_files/ssb/script_files.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

const nds::Rom& scenes_rom() {
    // A function-local static is built once, on the first call, and every test reads that same
    // ROM. Only base and script content are added.
    static const nds::Rom rom = [] {
        nds::Rom built;
        const lanternox_demo::DemoOptions options{.small = true, .expanded = false};
        lanternox_demo::DemoContext context{built, options};
        lanternox_demo::add_base_content(context);
        lanternox_demo::add_script_content(context);
        return built;
    }();
    return rom;
}

HandlerOptions with_data() {
    HandlerOptions options;
    options.static_data = get_orvik_config_for_game_code(lanternox_demo::DEMO_GAME_CODE);
    return options;
}

// Every scene file of the small demo, by ROM path.
std::vector<std::string> demo_scene_paths() {
    std::vector<std::string> out;
    RomFolderTree script = list_rom_folder(scenes_rom(), SCRIPT_DIR);
    for (const auto& [map, folder] : script.folders) {
        for (const auto& file : folder.files) {
            // The extension is the last four characters, so names of four characters or fewer,
            // such as ".ssa", are skipped.
            const std::string ext = file.size() > 4 ? file.substr(file.size() - 4) : "";
            if (ext == SSE_EXT || ext == SSA_EXT || ext == SSS_EXT) out.push_back(std::string(SCRIPT_DIR) + "/" + map + "/" + file);
        }
    }
    return out;
}

std::shared_ptr<Ssa> read_xml_back(const Ssa& ssa, const Pmd2ScriptData* sd) {
    pugi::xml_document doc;
    // ssa_to_xml fills doc, which is then printed as indented text and parsed again before import.
    ssa_to_xml(ssa, doc);
    // Through the indented text, as export and import go through a file.
    pugi::xml_document parsed;
    EXPECT_TRUE(parsed.load_string(ssa_xml::prettify(doc.first_child()).c_str()));
    auto back = std::make_shared<Ssa>();
    // The import is passed sd so that names resolve to ids. sd is nullptr when the scene was read
    // without static data.
    ssa_xml_import(parsed.child("Scene"), *back, sd);
    return back;
}

TEST(SsaFile, DemoScenesRoundTripInBytesAndXmlWithAndWithoutStaticData) {
    const auto paths = demo_scene_paths();
    ASSERT_GE(paths.size(), 8u);
    const HandlerOptions data = with_data();
    const Pmd2ScriptData* sd = &data.static_data->script_data;
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        const auto& bytes = scenes_rom().get_file(path);
        // Each scene is checked twice: once plain and once with names resolved through the static
        // data.
        for (const HandlerOptions& options : {HandlerOptions{}, data}) {
            auto ssa = FileType::SSA.deserialize(bytes, options);
            EXPECT_EQ(FileType::SSA.serialize(*ssa, options), bytes);
            auto back = read_xml_back(*ssa, options.static_data ? sd : nullptr);
            EXPECT_EQ(*back, *ssa);
            // The XML result is written without options and must still give the original bytes.
            EXPECT_EQ(FileType::SSA.serialize(*back), bytes);
            auto copy = ssa->clone();
            EXPECT_EQ(dynamic_cast<Ssa&>(*copy), *ssa);
            // Equality alone would also pass if the clone shared its layers. Different layer
            // addresses show that the layers themselves were copied.
            EXPECT_NE(dynamic_cast<Ssa&>(*copy).layer_list.at(0).get(), ssa->layer_list.at(0).get());
        }
    }
}

TEST(SsaFile, TheTownSceneHoldsEveryKindOfEntityResolvedThroughTheStaticData) {
    auto ssa = FileType::SSA.deserialize(scenes_rom().get_file("SCRIPT/T00P01/enter.sse"), with_data());
    // The town scene has three layers. The first holds actors and objects, the second performers
    // and events, and the third is empty.
    ASSERT_EQ(ssa->layer_list.size(), 3u);
    const SsaLayer& s0 = *ssa->layer_list[0];
    ASSERT_EQ(s0.actors.size(), 2u);
    EXPECT_EQ(s0.actors[0]->actor.name, "PLAYER");
    EXPECT_EQ(s0.actors[0]->actor.entid, 0);
    EXPECT_EQ(s0.actors[1]->actor.name, "NPC_ELDER");
    EXPECT_EQ(s0.actors[1]->pos.x_absolute(), 6 * 8 + 4);  // tiles x 8 + offset x 2
    EXPECT_EQ(s0.actors[1]->pos.direction->name, "Left");
    ASSERT_EQ(s0.objects.size(), 2u);
    EXPECT_EQ(s0.objects[0]->object.name, "NULL");
    EXPECT_EQ(s0.objects[0]->hitbox_w, 2);
    EXPECT_EQ(s0.objects[1]->object.name, "crate");
    const SsaLayer& s1 = *ssa->layer_list[1];
    ASSERT_EQ(s1.performers.size(), 6u);
    // The six performers have types 0 to 5, one of each.
    for (uint16_t t = 0; t < 6; ++t) EXPECT_EQ(s1.performers[t]->type, t);
    ASSERT_EQ(s1.events.size(), 2u);
    // This event has no direction, and the optional stays empty rather than getting a default.
    EXPECT_FALSE(s1.events[0]->pos.direction.has_value());
    EXPECT_EQ(*ssa->layer_list[2], SsaLayer{});
    ASSERT_EQ(ssa->triggers.size(), 3u);
    EXPECT_EQ(ssa->triggers[0]->script_id, 0);
    EXPECT_EQ(ssa->triggers[1]->script_id, 1);
    // A script_id of -1 survives as a negative value in the third trigger.
    EXPECT_EQ(ssa->triggers[2]->script_id, -1);
    EXPECT_EQ(ssa->triggers[1]->coroutine.name, "LOOK_AROUND");
    EXPECT_NE(ssa->triggers[0]->coroutine.id, ssa->triggers[2]->coroutine.id);

    // Without static data the ids stay, the names are left empty.
    auto plain = FileType::SSA.deserialize(scenes_rom().get_file("SCRIPT/T00P01/enter.sse"));
    EXPECT_EQ(plain->layer_list[0]->actors[1]->actor.id, 3);
    EXPECT_EQ(plain->layer_list[0]->actors[1]->actor.name, "");
}

TEST(SsaFile, IdsTheStaticDataLacksAndUnknownValuesAreKept) {
    const HandlerOptions data = with_data();
    const Pmd2ScriptData* sd = &data.static_data->script_data;
    Ssa ssa;
    auto layer = std::make_shared<SsaLayer>();
    // The scene mixes an actor id and a direction (77) that the static data does not list,
    // negative values, and values at the ends of the 16-bit ranges. Both the byte round trip and
    // the XML round trip must keep them all.
    layer->actors.push_back(std::make_shared<SsaActor>(sd, 999, SsaPosition(sd, 1, 2, 3, 1, 77), -5, 1234));
    layer->objects.push_back(std::make_shared<SsaObject>(sd, 500, -1, 300, SsaPosition(sd, 65535, 0, 0, 0, 1), 9, -32768));
    layer->performers.push_back(std::make_shared<SsaPerformer>(65535, 3, 4, SsaPosition(sd, 1, 1, 0, 0, 2), 17, -2));
    layer->events.push_back(std::make_shared<SsaEvent>(1, 1, 40, 65535, SsaPosition(sd, 0, 0, 0, 0, std::nullopt), 5));
    ssa.layer_list.push_back(layer);
    ssa.triggers.push_back(std::make_shared<SsaTrigger>(sd, 4000, 65535, 1, -32768));
    auto back = FileType::SSA.deserialize(FileType::SSA.serialize(ssa), data);
    EXPECT_EQ(*back, ssa);
    EXPECT_EQ(*read_xml_back(ssa, sd), ssa);
    EXPECT_EQ(back->layer_list[0]->actors[0]->actor.id, 999);
    // The unknown direction is kept by its raw ssa_id rather than being dropped or replaced.
    EXPECT_EQ(back->layer_list[0]->actors[0]->pos.direction->ssa_id, 77);
}

TEST(SsaFile, DamagedFilesEndInFormatErrorOrAValidScene) {
    const auto& bytes = scenes_rom().get_file("SCRIPT/T00P01/enter.sse");
    const HandlerOptions data = with_data();
    auto result = lxtest::mutation_sweep(bytes, [&](std::vector<uint8_t> input) {
        auto ssa = FileType::SSA.deserialize(input, data);
        // An accepted mutation must write back to exactly its input bytes. Otherwise the thrown
        // logic_error is counted as unexpected.
        if (FileType::SSA.serialize(*ssa) != input) throw std::logic_error("accepted input does not write back");
    });
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    // At least one mutation must be rejected, so the sweep reaches the error paths as well.
    EXPECT_GT(result.rejected, 0u);
    EXPECT_THROW(FileType::SSA.deserialize(std::vector<uint8_t>{}), lxbase::FormatError);
}

TEST(SsaXml, BrokenOrIncompleteXmlLeavesTheSceneAsItWas) {
    const HandlerOptions data = with_data();
    const Pmd2ScriptData* sd = &data.static_data->script_data;
    auto ssa = FileType::SSA.deserialize(scenes_rom().get_file("SCRIPT/T00P01/enter.sse"), data);
    // The bytes and the first layer's address from before the import are the baseline that every
    // failed import is compared with.
    const auto before = FileType::SSA.serialize(*ssa);
    const auto* first_layer = ssa->layer_list[0].get();
    pugi::xml_document doc;
    ssa_to_xml(*ssa, doc);
    const std::string good = ssa_xml::prettify(doc.first_child());

    auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        auto at = text.rfind(from);  // the last one: after entities have been read
        EXPECT_NE(at, std::string::npos) << from;
        // Returns a copy of the good text with that last occurrence replaced.
        return text.replace(at, from.size(), to);
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not a number", replace("unk_e=\"65535\"", "unk_e=\"x\"")},
        {"out of range", replace("unk_e=\"65535\"", "unk_e=\"65536\"")},
        {"negative unsigned", replace("width=\"4\"", "width=\"-4\"")},
        {"missing attribute", replace("unk3=\"0\"", "")},
        {"unknown element", replace("<Trigger ", "<Dragon ")},
        {"no sectors", std::regex_replace(good, std::regex("Sectors>"), "Nope>")},
        {"truncated", good.substr(0, good.size() / 2)},
        {"other root", "<Floor/>"},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        pugi::xml_document broken;
        // A truncated document may fail to parse. Its first_child is then an empty node, and the
        // import must still throw FormatError.
        if (broken.load_string(text.c_str())) {
            EXPECT_THROW(ssa_xml_import(broken.first_child(), *ssa, sd), lxbase::FormatError);
        } else {
            EXPECT_TRUE(what == "truncated") << "the case must be parsable XML";
            EXPECT_THROW(ssa_xml_import(broken.first_child(), *ssa, sd), lxbase::FormatError);
        }
        EXPECT_EQ(FileType::SSA.serialize(*ssa), before);
        // The first layer pointer staying the same shows that a failed import swapped in no partly
        // built layers.
        EXPECT_EQ(ssa->layer_list[0].get(), first_layer);
    }
}

TEST(SsaData, TheEmptySceneTemplateHasOneEmptySectorAndNoEvents) {
    // The path is relative to the test area directory and leads to the empty scene template in the
    // application's data folder.
    std::ifstream in(std::string(LX_TEST_AREA_DIR) + "/../../../../lanternox/data/empty.ssx", std::ios::binary);
    ASSERT_TRUE(in);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    auto ssa = FileType::SSA.deserialize(bytes);
    ASSERT_EQ(ssa->layer_list.size(), 1u);
    EXPECT_EQ(*ssa->layer_list[0], SsaLayer{});
    EXPECT_TRUE(ssa->triggers.empty());
}

}  // namespace
}  // namespace lanternox_files
