#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lanternox_files/core/model.h"
#include "lanternox_files/static_data/pmd2_script_op_code.h"

namespace lanternox_files {

struct Pmd2ScriptData;

// What a routine of a compiled script runs for. Generic routines are started by the scene; actor,
// object and performer routines belong to one entity of the scene (`linked_to` is its id in the
// scene's layers); coroutines are the common routines of the master script (`linked_to` is the
// common routine's id in the static script data).
enum class SsbRoutineType : uint8_t {
    GENERIC = 1,
    ACTOR = 3,
    OBJECT = 4,
    PERFORMER = 5,
    COROUTINE = 9,
};

// The keyword the script language uses for a routine type ("def", "for_actor", ...), and back.
const char* ssb_routine_type_keyword(SsbRoutineType type);
std::optional<SsbRoutineType> ssb_routine_type_of(uint8_t value);

// How a parameter of an operation is to be read.
enum class SsbOpParamKind : uint8_t {
    INTEGER = 0,        // a plain signed number
    CONSTANT = 1,       // index into Ssb::constants (names of variables, labels ...)
    STRING = 2,         // index into the texts of every language (Ssb::strings)
    POSITION_MARK = 3,  // index into Ssb::position_marks
};

struct SsbOpParam {
    SsbOpParamKind kind = SsbOpParamKind::INTEGER;
    int32_t value = 0;

    static SsbOpParam integer(int32_t v) { return {SsbOpParamKind::INTEGER, v}; }
    static SsbOpParam constant(int32_t index) { return {SsbOpParamKind::CONSTANT, index}; }
    static SsbOpParam string(int32_t index) { return {SsbOpParamKind::STRING, index}; }
    static SsbOpParam position_mark(int32_t index) { return {SsbOpParamKind::POSITION_MARK, index}; }

    friend bool operator==(const SsbOpParam&, const SsbOpParam&) = default;
};

// One instruction: the opcode as the static data names it, and its parameters. The opcode's
// `params` count (unless -1, variable) is the number of parameters.
struct SsbOperation {
    Pmd2ScriptOpCode op_code;
    std::vector<SsbOpParam> params;

    friend bool operator==(const SsbOperation& a, const SsbOperation& b) {
        return a.op_code.id == b.op_code.id && a.op_code.name == b.op_code.name && a.params == b.params;
    }
};

struct SsbRoutine {
    SsbRoutineType type = SsbRoutineType::GENERIC;
    uint16_t linked_to = 0;  // entity id or common routine id; 0 for generic routines
    std::vector<SsbOperation> operations;

    friend bool operator==(const SsbRoutine&, const SsbRoutine&) = default;
};

// A named place on the map that operations refer to (where an actor walks, where the camera
// looks). Positions are in map tiles; the offsets add quarter tiles (2 is half a tile further).
struct SsbPositionMark {
    std::string name;
    uint8_t x_offset = 0;
    uint8_t y_offset = 0;
    uint16_t x_relative = 0;
    uint16_t y_relative = 0;

    double x_with_offset() const { return x_relative + x_offset / 4.0; }
    double y_with_offset() const { return y_relative + y_offset / 4.0; }

    friend bool operator==(const SsbPositionMark&, const SsbPositionMark&) = default;
};

// A compiled script (SCRIPT/<map>/<name>.ssb): its routines, the constant names and the texts
// (per language, every language with the same number of texts) its operations refer to, and the
// position marks of its source map.
class Ssb : public Model {
public:
    std::vector<SsbRoutine> routines;
    std::vector<std::string> constants;
    // Language name (as the static data names languages) to the texts of that language. Every
    // language holds the same number of texts; a STRING parameter indexes all of them alike.
    std::map<std::string, std::vector<std::string>> strings;
    std::vector<SsbPositionMark> position_marks;

    // Number of texts each language holds (0 without languages).
    size_t string_count() const { return strings.empty() ? 0 : strings.begin()->second.size(); }

    // The name of routine `index` as the script language shows it: "def 0", "for_actor(12)",
    // "coro CORO_NAME" (the common routine's name from the script data when it is known).
    std::string routine_name(size_t index, const Pmd2ScriptData* script_data = nullptr) const;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<Ssb>(*this); }

    friend bool operator==(const Ssb& a, const Ssb& b) {
        return a.routines == b.routines && a.constants == b.constants && a.strings == b.strings &&
               a.position_marks == b.position_marks;
    }
};

}  // namespace lanternox_files
