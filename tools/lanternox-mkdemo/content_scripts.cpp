// The script folder SCRIPT/: one folder per map with its enter scene, acting scenes and sub
// scenes, their compiled scripts and the acting-scene list, a map without an enter scene, a map
// outside every category, and SCRIPT/COMMON with the master script of the common routines and a
// script of position marks; and the level list BALANCE/level_list.bin from the static data. The
// full variant adds a map folder for every other level of the static data. Scripts are generated
// from the opcode table of the static data, so they always match it.
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/byte_writer.h"
#include "demo_rom.h"
#include "lanternox_files/level_list/level_list_bin.h"
#include "lanternox_files/lsd/lsd.h"
#include "lanternox_files/sir0/sir0_handler.h"
#include "lanternox_files/ssa/ssa_handler.h"
#include "lanternox_files/ssb/script_files.h"
#include "lanternox_files/ssb/ssb_handler.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_demo {

namespace {

using lanternox_files::Pmd2Data;
using lanternox_files::Ssb;
using lanternox_files::SsbOperation;
using lanternox_files::SsbOpParam;
using lanternox_files::SsbPositionMark;
using lanternox_files::SsbRoutine;
using lanternox_files::SsbRoutineType;

using lanternox_files::Pmd2ScriptData;
using lanternox_files::Ssa;
using lanternox_files::SsaActor;
using lanternox_files::SsaEvent;
using lanternox_files::SsaLayer;
using lanternox_files::SsaObject;
using lanternox_files::SsaPerformer;
using lanternox_files::SsaPosition;
using lanternox_files::SsaTrigger;

// Passed as the direction of an SsaPosition; event positions take std::nullopt there instead.
constexpr uint16_t DOWN = 1;  // direction scene ids
constexpr uint16_t LEFT = 7;

// The enter scene of the town: every kind of entity, an empty sector, and events on two scripts
// and on none.
Ssa town_enter_scene(const Pmd2ScriptData* sd) {
    // Three layers: the first holds actors and objects, the second performers and events, and the
    // third stays empty.
    Ssa ssa;
    auto s0 = std::make_shared<SsaLayer>();
    s0->actors.push_back(std::make_shared<SsaActor>(sd, 0, SsaPosition(sd, 10, 14, 0, 0, DOWN), -1, -1));  // placeholder
    s0->actors.push_back(std::make_shared<SsaActor>(sd, 3, SsaPosition(sd, 6, 6, 2, 0, LEFT), 1, -1));     // NPC_ELDER
    s0->objects.push_back(std::make_shared<SsaObject>(sd, 0, 2, 2, SsaPosition(sd, 4, 4, 2, 2, DOWN), -1, -1));  // NULL
    s0->objects.push_back(std::make_shared<SsaObject>(sd, 1, 1, 1, SsaPosition(sd, 14, 8, 0, 0, DOWN), 0, -1));  // crate
    auto s1 = std::make_shared<SsaLayer>();
    // Six performers of types 0 to 5, three tiles apart at x 3, 6, ... 18 on row 18; odd types
    // pass 2 where even ones pass 0.
    for (uint16_t type = 0; type <= 5; ++type) {
        s1->performers.push_back(std::make_shared<SsaPerformer>(
            type, 1, 1, SsaPosition(sd, static_cast<uint16_t>(3 + 3 * type), 18, 0, type % 2 ? 2 : 0, DOWN), -1, -1));
    }
    s1->events.push_back(std::make_shared<SsaEvent>(2, 2, 0, 0, SsaPosition(sd, 2, 20, 0, 0, std::nullopt), 0xFFFF));
    s1->events.push_back(std::make_shared<SsaEvent>(4, 1, 2, 7, SsaPosition(sd, 20, 2, 2, 0, std::nullopt), 0xFFFF));
    ssa.layer_list = {s0, s1, std::make_shared<SsaLayer>()};
    ssa.triggers.push_back(std::make_shared<SsaTrigger>(sd, 0, 0, 0, 0));   // WAIT_START, enter00
    ssa.triggers.push_back(std::make_shared<SsaTrigger>(sd, 2, 1, 3, 1));   // LOOK_AROUND, enter01
    ssa.triggers.push_back(std::make_shared<SsaTrigger>(sd, 9, 0, 0, -1));  // CHEER, no script
    return ssa;
}

// A plain scene: a sector with the player, partner and an actor or object that varies.
Ssa plain_scene(const Pmd2ScriptData* sd, uint32_t variant) {
    Ssa ssa;
    auto s0 = std::make_shared<SsaLayer>();
    // The variant shapes the scene: y runs from 12 to 16, even variants add actor 3 + variant % 7
    // (3 to 9), odd ones add object 1 + variant % 4 (1 to 4), and the trigger id is variant % 11.
    // Variant 4 gives y 16 and actor 7.
    const auto y = static_cast<uint16_t>(12 + variant % 5);
    s0->actors.push_back(std::make_shared<SsaActor>(sd, 0, SsaPosition(sd, 10, y, 0, 0, DOWN), -1, -1));
    s0->actors.push_back(std::make_shared<SsaActor>(sd, 1, SsaPosition(sd, 11, y, 2, 0, DOWN), -1, -1));
    if (variant % 2 == 0) {
        s0->actors.push_back(std::make_shared<SsaActor>(
            sd, static_cast<uint16_t>(3 + variant % 7), SsaPosition(sd, 5, 5, 0, 0, LEFT), 0, -1));
    } else {
        s0->objects.push_back(std::make_shared<SsaObject>(
            sd, static_cast<uint16_t>(1 + variant % 4), 1, 1, SsaPosition(sd, 7, 4, 0, 0, DOWN), -1, -1));
    }
    s0->events.push_back(std::make_shared<SsaEvent>(2, 1, 0, 0, SsaPosition(sd, 10, 2, 0, 0, std::nullopt), 0xFFFF));
    ssa.layer_list.push_back(s0);
    ssa.triggers.push_back(std::make_shared<SsaTrigger>(sd, static_cast<uint16_t>(variant % 11), 0, 0, 0));
    return ssa;
}

// ASCII-only lowercasing, e.g. T00P01 becomes t00p01; it names the scene list and the map script.
std::string lower(const std::string& name) {
    std::string out;
    for (char c : name) out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    return out;
}

// Builds one script: operations by opcode name, texts in every language of the edition.
class ScriptBuilder {
public:
    // Indexing strings once per language creates an empty list for each, so every language exists
    // even in a script with no text.
    ScriptBuilder(const Pmd2Data& data, std::vector<std::string> languages)
        : op_codes(data.script_data.op_codes_by_name()), language_names(std::move(languages)) {
        for (const auto& language : language_names) ssb.strings[language];
    }

    // op() appends to the last routine, so every op chain must follow a routine() call.
    ScriptBuilder& routine(SsbRoutineType type, uint16_t linked_to = 0) {
        ssb.routines.push_back(SsbRoutine{type, linked_to, {}});
        return *this;
    }
    ScriptBuilder& op(const std::string& name, std::vector<SsbOpParam> params = {}) {
        // at() throws std::out_of_range for a name missing from the static data's opcode table.
        ssb.routines.back().operations.push_back(SsbOperation{op_codes.at(name), std::move(params)});
        return *this;
    }
    // Appends the text to every language at once, so the lists stay aligned and one index serves
    // all of them; languages other than English get a two-letter prefix, e.g. German gives "[Ge]
    // Tour finished.".
    SsbOpParam text(const std::string& english) {
        for (const auto& language : language_names) {
            std::string prefix = language == "English" ? "" : "[" + language.substr(0, 2) + "] ";
            ssb.strings[language].push_back(prefix + english);
        }
        return SsbOpParam::string(static_cast<int32_t>(ssb.string_count() - 1));
    }
    // The half flags store 2, otherwise 0. The result refers to the mark by its position in the
    // list, so marks must be made through the same builder as the routines that use them.
    SsbOpParam mark(const std::string& name, uint16_t x, uint16_t y, bool half_x = false, bool half_y = false) {
        ssb.position_marks.push_back(
            SsbPositionMark{name, static_cast<uint8_t>(half_x ? 2 : 0), static_cast<uint8_t>(half_y ? 2 : 0), x, y});
        return SsbOpParam::position_mark(static_cast<int32_t>(ssb.position_marks.size() - 1));
    }
    SsbOpParam constant(const std::string& name) {
        ssb.constants.push_back(name);
        return SsbOpParam::constant(static_cast<int32_t>(ssb.constants.size() - 1));
    }
    // Moves the script out and leaves the builder spent; add_script_content builds a fresh builder
    // for each script.
    Ssb take() { return std::move(ssb); }

private:
    std::map<std::string, lanternox_files::Pmd2ScriptOpCode> op_codes;
    std::vector<std::string> language_names;
    Ssb ssb;
};

// Actor ids used as routine link targets; NPC_ELDER matches actor 3, which the town scene places.
constexpr uint16_t PLAYER = 0;
constexpr uint16_t PARTNER = 1;
constexpr uint16_t NPC_ELDER = 3;

SsbOpParam i(int32_t value) {
    return SsbOpParam::integer(value);
}

// The variant picks the music (1 + variant % 9, so 1 to 9) and the row of both marks (14 to 16);
// the partner's mark is on a half tile.
Ssb enter_script(ScriptBuilder b, const std::string& map, uint32_t variant) {
    b.routine(SsbRoutineType::GENERIC)
        .op("supervision_Station", {i(0)})
        .op("bgm_Play", {i(static_cast<int32_t>(1 + variant % 9))})
        .op("screen_FadeIn", {i(1), i(30)})
        .op("back_SetBanner", {i(60), b.text("Welcome to " + map + ".")})
        .op("End");
    b.routine(SsbRoutineType::ACTOR, PLAYER)
        .op("SetPositionMark", {b.mark("Entrance", 10, 14 + variant % 3)})
        .op("Hold");
    b.routine(SsbRoutineType::ACTOR, PARTNER)
        .op("SetPositionMark", {b.mark("Beside", 11, 14 + variant % 3, true)})
        .op("ExecuteCommon", {i(2)})
        .op("Hold");
    return b.take();
}

Ssb acting_script(ScriptBuilder b, const std::string& scene, uint32_t variant) {
    // The marks are made before the routines, so both actors' moves share the same two indices.
    // Variant 3 gives Square at x 19 on a half tile and Gate at y 11 with half y.
    SsbOpParam square = b.mark("Square", 16 + variant % 5, 12, variant % 2 == 1, false);
    SsbOpParam gate = b.mark("Gate", 24, 8 + variant % 4, false, true);
    b.routine(SsbRoutineType::GENERIC)
        .op("supervision_Acting", {i(0)})
        .op("screen_FadeIn", {i(1), i(30)})
        .op("camera_MoveToMark", {i(2), square})
        .op("message_SetFace", {i(PARTNER), i(1), i(0)})
        .op("message_Talk", {b.text("This is scene " + scene + ".")})
        .op("message_Talk", {b.text("Let us head to the gate!")})
        .op("message_Close")
        .op("Wait", {i(30)})
        .op("ValueSet", {b.constant("$VAR_EVENT_LOCAL"), i(static_cast<int32_t>(variant))})
        .op("screen_FadeOut", {i(1), i(30)})
        .op("End");
    b.routine(SsbRoutineType::ACTOR, PLAYER)
        .op("Move2Position", {i(2), square})
        .op("MoveTurn", {i(2), i(5)})
        .op("Hold");
    b.routine(SsbRoutineType::ACTOR, PARTNER).op("Move2Position", {i(2), gate}).op("Hold");
    // Only every third variant adds routines for the elder and for object 1.
    if (variant % 3 == 0) {
        b.routine(SsbRoutineType::ACTOR, NPC_ELDER)
            .op("SetPositionMark", {b.mark("ElderSpot", 6, 6)})
            .op("ExecuteCommon", {i(5)})
            .op("Hold");
        b.routine(SsbRoutineType::OBJECT, 1).op("SetAnimation", {i(1)}).op("Hold");
    }
    return b.take();
}

// The step sets both the supervision parameter and the Watch mark's row, 9 + step.
Ssb sub_script(ScriptBuilder b, const std::string& scene, uint32_t step) {
    b.routine(SsbRoutineType::GENERIC)
        .op("supervision_ActingSub", {i(static_cast<int32_t>(step))})
        .op("message_Notice", {b.text("Something changed here (" + scene + ", step " + std::to_string(step) + ").")})
        .op("End");
    b.routine(SsbRoutineType::PERFORMER, 0).op("SetPositionMark", {b.mark("Watch", 12, 9 + step)}).op("Hold");
    return b.take();
}

// One generic routine, then one coroutine per common routine of the static data, linked to its id.
// Names other than WALK_AROUND, NOD and BOW just wait 10 + id before Return.
Ssb master_script(ScriptBuilder b, const Pmd2Data& data) {
    b.routine(SsbRoutineType::GENERIC).op("supervision_StationCommon", {i(0)}).op("End");
    for (const auto& routine : data.script_data.common_routine_info) {
        b.routine(SsbRoutineType::COROUTINE, routine.id);
        if (routine.name == "WALK_AROUND") {
            b.op("Move2PositionOffset", {i(1), i(2), i(0)}).op("Move2PositionOffset", {i(1), i(-2), i(0)});
        } else if (routine.name == "NOD" || routine.name == "BOW") {
            b.op("SetAnimation", {i(18)}).op("WaitAnimation");
        } else {
            b.op("Wait", {i(static_cast<int32_t>(10 + routine.id))});
        }
        b.op("Return");
    }
    return b.take();
}

// A shared script that walks the player past several marks, some on half tiles.
Ssb tour_script(ScriptBuilder b) {
    b.routine(SsbRoutineType::GENERIC).op("supervision_Acting", {i(1)});
    const char* names[] = {"TourStart", "Fountain", "Bridge", "Lookout", "TourEnd"};
    std::vector<SsbOpParam> marks;
    // The marks run from (4, 20) in steps of +5 x and -3 y to (24, 8); odd k are half x and k == 2
    // is half y. The camera visits them, then the player walks the same list.
    for (uint16_t k = 0; k < 5; ++k) marks.push_back(b.mark(names[k], 4 + 5 * k, 20 - 3 * k, k % 2 == 1, k == 2));
    for (const auto& mark : marks) b.op("camera_MoveToMark", {i(3), mark});
    b.op("Printf", {b.text("Tour finished."), i(1)}).op("End");
    b.routine(SsbRoutineType::ACTOR, PLAYER);
    for (const auto& mark : marks) b.op("Move2Position", {i(2), mark});
    b.op("Hold");
    return b.take();
}

// One folder of SCRIPT: enter controls enter.sse and its two enter scripts, and each sub scene
// gets a .sss and two scripts.
struct DemoMap {
    std::string name;
    bool enter = true;
    std::vector<std::string> acting;  // scene names
    std::vector<std::string> sub;
    bool map_script = false;  // a script of the folder that belongs to no scene
};

// small keeps only the four hand-made maps; otherwise more maps are appended after them.
std::vector<DemoMap> demo_maps(bool small) {
    std::vector<DemoMap> maps = {
        {"D01P11A", true, {"m01a0101", "m01a0102"}, {"d01sub"}, false},
        {"T00P01", true, {"m02a0201"}, {"t00p01a"}, true},
        {"G01P01A", false, {"m03a0101"}, {}, false},  // no enter scene
        {"tMISC", true, {}, {}, false},               // lower case: no category
    };
    // Six further maps for chapters 4 to 9, each with four acting scenes such as m04a0401 and a
    // sub scene named by its lowercased first letter, e.g. S00P01A gives ssub4.
    if (!small) {
        const char* more[] = {"S00P01A", "T01P02A", "D02P21A", "H01P01A", "P01P01A", "V00P01"};
        uint32_t chapter = 4;
        for (const char* name : more) {
            DemoMap map{name, true, {}, {}, false};
            for (uint32_t scene = 1; scene <= 4; ++scene) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "m%02ua%02u%02u", chapter, chapter, scene);
                map.acting.push_back(buf);
            }
            map.sub.push_back(std::string(1, static_cast<char>(name[0] + 32)) + "sub" + std::to_string(chapter));
            maps.push_back(std::move(map));
            ++chapter;
        }
    }
    if (!small) {
        // A map folder for every other level, each with its enter scene.
        auto data = lanternox_files::get_orvik_config_for_game_code(DEMO_GAME_CODE);
        std::set<std::string> have;
        for (const auto& map : maps) have.insert(map.name);
        // insert().second is false for names already present, so each level adds at most one map
        // and the hand-made maps keep their scenes.
        for (const auto& level : data->script_data.level_list) {
            if (have.insert(level.name).second) maps.push_back(DemoMap{level.name, true, {}, {}, false});
        }
    }
    return maps;
}

// Uses set_file for an existing path and create_file otherwise, so the same call serves new and
// existing paths.
void put(nds::Rom& rom, const std::string& path, std::vector<uint8_t> bytes) {
    if (rom.file_exists(path)) {
        rom.set_file(path, std::move(bytes));
    } else {
        rom.create_file(path, std::move(bytes));
    }
}

}  // namespace

void add_script_content(DemoContext& context) {
    using lanternox_files::FileType::SSB;
    // The static data both drives the scripts' opcodes and is handed to the SSB serializer through
    // options.
    auto data = lanternox_files::get_orvik_config_for_game_code(DEMO_GAME_CODE);
    lanternox_files::HandlerOptions options;
    options.static_data = data;
    std::vector<std::string> languages;
    for (const auto& language : data->string_index_data.languages) languages.push_back(language.name);
    auto builder = [&] { return ScriptBuilder(*data, languages); };
    auto write = [&](const std::string& path, const Ssb& ssb) { put(context.rom, path, SSB.serialize(ssb, options)); };

    nds::Rom& rom = context.rom;
    const std::string root = lanternox_files::SCRIPT_DIR;
    const std::string common = root + "/" + lanternox_files::COMMON_DIR;
    // COMMON is created before the map folders and holds the master script and the shared tour.
    rom.create_folder(common);
    write(common + "/" + lanternox_files::MASTER_SCRIPT, master_script(builder(), *data));
    write(common + "/guidetour.ssb", tour_script(builder()));

    const Pmd2ScriptData* sd = &data->script_data;
    auto write_scene = [&](const std::string& path, const Ssa& ssa) {
        put(context.rom, path, lanternox_files::FileType::SSA.serialize(ssa));
    };
    // variant advances once per acting scene and once per map, so consecutive scenes differ; enter
    // scripts take variant and variant + 1, and sub scenes take variant + 1.
    uint32_t variant = 0;
    for (const DemoMap& map : demo_maps(context.options.small)) {
        const std::string folder = root + "/" + map.name;
        rom.create_folder(folder);
        if (map.enter) {
            // Only T00P01 gets the full town scene; every other map gets a plain one.
            write_scene(folder + "/enter.sse", map.name == "T00P01" ? town_enter_scene(sd) : plain_scene(sd, variant));
            for (int k = 0; k < 2; ++k)
                write(folder + "/enter0" + std::to_string(k) + ".ssb", enter_script(builder(), map.name, variant + k));
        }
        lanternox_files::Lsd lsd;
        for (const std::string& scene : map.acting) {
            write_scene(folder + "/" + scene + ".ssa", plain_scene(sd, variant));
            // The .ssa above read variant before this post-increment, so the scene file and its
            // script share a value.
            write(folder + "/" + scene + ".ssb", acting_script(builder(), scene, variant++));
            lsd.entries.push_back(scene);
        }
        // A scene list is written only for maps with acting scenes, named after the lowercased
        // map, e.g. t00p01 plus LSD_EXT.
        if (!lsd.entries.empty())
            put(rom, folder + "/" + lower(map.name) + lanternox_files::LSD_EXT, lanternox_files::FileType::LSD.serialize(lsd));
        for (const std::string& scene : map.sub) {
            write_scene(folder + "/" + scene + ".sss", plain_scene(sd, variant + 1));
            // Each sub scene gets the scripts <scene>00.ssb and <scene>01.ssb for steps 0 and 1.
            for (uint32_t step = 0; step < 2; ++step)
                write(folder + "/" + scene + "0" + std::to_string(step) + ".ssb", sub_script(builder(), scene, step));
        }
        // The map script reuses sub_script with step 9 and is named after the lowercased map.
        if (map.map_script) write(folder + "/" + lower(map.name) + ".ssb", sub_script(builder(), map.name, 9));
        ++variant;
    }

    // The level list comes unchanged from the static data and is wrapped in SIR0.
    lanternox_files::LevelListBin levels;
    levels.list = data->script_data.level_list;
    put(rom, lanternox_files::LEVEL_LIST, lanternox_files::FileType::SIR0.serialize_model(levels, {}));
}

}  // namespace lanternox_demo
