// The script folder SCRIPT/: one folder per map with its enter scene, acting scenes and sub
// scenes and their compiled scripts, a map without an enter scene, a map outside every category,
// and SCRIPT/COMMON with the master script of the common routines and a script of position
// marks. Scripts are generated from the opcode table of the static data, so they always match
// it; scene files hold only a marker header until scenes get a format of their own.
//
// Scene placeholder layout, little-endian (docs/formats.md, "Scene placeholder"):
//
// | offset | size | field                                            |
// |--------|------|--------------------------------------------------|
// | 0      | 4    | magic "LXSP"                                     |
// | 4      | 2    | version, 1                                       |
// | 6      | 1    | kind: 'E' enter, 'A' acting, 'S' sub             |
// | 7      | 1    | 0                                                |
// | 8      | 8    | scene name (file name without extension), NUL-padded |
#include <map>
#include <string>
#include <vector>

#include "base/byte_writer.h"
#include "demo_rom.h"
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

std::vector<uint8_t> scene_placeholder(char kind, const std::string& name) {
    lxbase::ByteWriter w;
    for (char c : {'L', 'X', 'S', 'P'}) w.u8(static_cast<uint8_t>(c));
    w.u16(1);
    w.u8(static_cast<uint8_t>(kind));
    w.u8(0);
    w.fixed_string(name, 8);
    return w.take();
}

// Builds one script: operations by opcode name, texts in every language of the edition.
class ScriptBuilder {
public:
    ScriptBuilder(const Pmd2Data& data, std::vector<std::string> languages)
        : op_codes(data.script_data.op_codes__by_name()), language_names(std::move(languages)) {
        for (const auto& language : language_names) ssb.strings[language];
    }

    ScriptBuilder& routine(SsbRoutineType type, uint16_t linked_to = 0) {
        ssb.routines.push_back(SsbRoutine{type, linked_to, {}});
        return *this;
    }
    ScriptBuilder& op(const std::string& name, std::vector<SsbOpParam> params = {}) {
        ssb.routines.back().operations.push_back(SsbOperation{op_codes.at(name), std::move(params)});
        return *this;
    }
    SsbOpParam text(const std::string& english) {
        for (const auto& language : language_names) {
            std::string prefix = language == "English" ? "" : "[" + language.substr(0, 2) + "] ";
            ssb.strings[language].push_back(prefix + english);
        }
        return SsbOpParam::string(static_cast<int32_t>(ssb.string_count() - 1));
    }
    SsbOpParam mark(const std::string& name, uint16_t x, uint16_t y, bool half_x = false, bool half_y = false) {
        ssb.position_marks.push_back(SsbPositionMark{name, static_cast<uint8_t>(half_x ? 2 : 0),
                                                     static_cast<uint8_t>(half_y ? 2 : 0), x, y});
        return SsbOpParam::position_mark(static_cast<int32_t>(ssb.position_marks.size() - 1));
    }
    SsbOpParam constant(const std::string& name) {
        ssb.constants.push_back(name);
        return SsbOpParam::constant(static_cast<int32_t>(ssb.constants.size() - 1));
    }
    Ssb take() { return std::move(ssb); }

private:
    std::map<std::string, lanternox_files::Pmd2ScriptOpCode> op_codes;
    std::vector<std::string> language_names;
    Ssb ssb;
};

constexpr uint16_t PLAYER = 0;
constexpr uint16_t PARTNER = 1;
constexpr uint16_t NPC_ELDER = 3;

SsbOpParam i(int32_t value) { return SsbOpParam::integer(value); }

Ssb enter_script(ScriptBuilder b, const std::string& map, uint32_t variant) {
    b.routine(SsbRoutineType::GENERIC)
        .op("supervision_Station", {i(0)})
        .op("bgm_Play", {i(static_cast<int32_t>(1 + variant % 9))})
        .op("screen_FadeIn", {i(1), i(30)})
        .op("back_SetBanner", {i(60), b.text("Welcome to " + map + ".")})
        .op("End");
    b.routine(SsbRoutineType::ACTOR, PLAYER).op("SetPositionMark", {b.mark("Entrance", 10, 14 + variant % 3)}).op("Hold");
    b.routine(SsbRoutineType::ACTOR, PARTNER)
        .op("SetPositionMark", {b.mark("Beside", 11, 14 + variant % 3, true)})
        .op("ExecuteCommon", {i(2)})
        .op("Hold");
    return b.take();
}

Ssb acting_script(ScriptBuilder b, const std::string& scene, uint32_t variant) {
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
    b.routine(SsbRoutineType::ACTOR, PLAYER).op("Move2Position", {i(2), square}).op("MoveTurn", {i(2), i(5)}).op("Hold");
    b.routine(SsbRoutineType::ACTOR, PARTNER).op("Move2Position", {i(2), gate}).op("Hold");
    if (variant % 3 == 0) {
        b.routine(SsbRoutineType::ACTOR, NPC_ELDER)
            .op("SetPositionMark", {b.mark("ElderSpot", 6, 6)})
            .op("ExecuteCommon", {i(5)})
            .op("Hold");
        b.routine(SsbRoutineType::OBJECT, 1).op("SetAnimation", {i(1)}).op("Hold");
    }
    return b.take();
}

Ssb sub_script(ScriptBuilder b, const std::string& scene, uint32_t step) {
    b.routine(SsbRoutineType::GENERIC)
        .op("supervision_ActingSub", {i(static_cast<int32_t>(step))})
        .op("message_Notice", {b.text("Something changed here (" + scene + ", step " + std::to_string(step) + ").")})
        .op("End");
    b.routine(SsbRoutineType::PERFORMER, 0).op("SetPositionMark", {b.mark("Watch", 12, 9 + step)}).op("Hold");
    return b.take();
}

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
    for (uint16_t k = 0; k < 5; ++k) marks.push_back(b.mark(names[k], 4 + 5 * k, 20 - 3 * k, k % 2 == 1, k == 2));
    for (const auto& mark : marks) b.op("camera_MoveToMark", {i(3), mark});
    b.op("Printf", {b.text("Tour finished."), i(1)}).op("End");
    b.routine(SsbRoutineType::ACTOR, PLAYER);
    for (const auto& mark : marks) b.op("Move2Position", {i(2), mark});
    b.op("Hold");
    return b.take();
}

struct DemoMap {
    std::string name;
    bool enter = true;
    std::vector<std::string> acting;  // scene names
    std::vector<std::string> sub;
    bool map_script = false;  // a script of the folder that belongs to no scene
};

std::vector<DemoMap> demo_maps(bool small) {
    std::vector<DemoMap> maps = {
        {"D01P11A", true, {"m01a0101", "m01a0102"}, {"d01sub"}, false},
        {"T00P01", true, {"m02a0201"}, {"t00p01a"}, true},
        {"G01P01A", false, {"m03a0101"}, {}, false},  // no enter scene
        {"tMISC", true, {}, {}, false},               // lower case: no category
    };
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
    return maps;
}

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
    rom.create_folder(common);
    write(common + "/" + lanternox_files::MASTER_SCRIPT, master_script(builder(), *data));
    write(common + "/guidetour.ssb", tour_script(builder()));

    uint32_t variant = 0;
    for (const DemoMap& map : demo_maps(context.options.small)) {
        const std::string folder = root + "/" + map.name;
        rom.create_folder(folder);
        if (map.enter) {
            put(rom, folder + "/enter.sse", scene_placeholder('E', "enter"));
            for (int k = 0; k < 2; ++k)
                write(folder + "/enter0" + std::to_string(k) + ".ssb", enter_script(builder(), map.name, variant + k));
        }
        for (const std::string& scene : map.acting) {
            put(rom, folder + "/" + scene + ".ssa", scene_placeholder('A', scene));
            write(folder + "/" + scene + ".ssb", acting_script(builder(), scene, variant++));
        }
        for (const std::string& scene : map.sub) {
            put(rom, folder + "/" + scene + ".sss", scene_placeholder('S', scene));
            for (uint32_t step = 0; step < 2; ++step)
                write(folder + "/" + scene + "0" + std::to_string(step) + ".ssb", sub_script(builder(), scene, step));
        }
        if (map.map_script) {
            std::string lower;
            for (char c : map.name) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
            write(folder + "/" + lower + ".ssb", sub_script(builder(), map.name, 9));
        }
        ++variant;
    }
}

}  // namespace lanternox_demo
