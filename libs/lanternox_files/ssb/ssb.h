#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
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

// An opcode of the static data's table, held by reference: every operation of every script names
// one of a few hundred opcodes, so operations keep a 4-byte handle to a shared, immutable copy
// rather than a copy of their own. Equal opcodes share one copy for the whole run; copies are
// never freed, so a handle stays valid whatever happens to the static data it came from (the
// static data is copied and changed at run time). The default handle is the empty opcode (id 0,
// no name, no parameters).
class SsbOpCodeRef {
public:
    SsbOpCodeRef() noexcept = default;
    SsbOpCodeRef(const Pmd2ScriptOpCode& op_code);  // NOLINT: stands for the opcode

    const Pmd2ScriptOpCode& get() const;
    const Pmd2ScriptOpCode& operator*() const { return get(); }
    const Pmd2ScriptOpCode* operator->() const { return &get(); }

    // Same handle: same id, name, parameter count and arguments.
    friend bool operator==(const SsbOpCodeRef&, const SsbOpCodeRef&) = default;

private:
    uint32_t index = 0;
};

// The parameters of one operation: a vector whose first two elements live in the object itself
// (nearly every operation has at most two), so most operations need no allocation of their own.
class SsbOpParams {
public:
    using value_type = SsbOpParam;
    using size_type = size_t;
    using iterator = SsbOpParam*;
    using const_iterator = const SsbOpParam*;
    using reference = SsbOpParam&;
    using const_reference = const SsbOpParam&;

    SsbOpParams() noexcept : count(0), on_heap(0), storage{} {}
    SsbOpParams(std::initializer_list<SsbOpParam> params);
    SsbOpParams(const std::vector<SsbOpParam>& params);  // NOLINT: converts like a vector
    SsbOpParams(const SsbOpParams& other);
    SsbOpParams(SsbOpParams&& other) noexcept;
    SsbOpParams& operator=(const SsbOpParams& other);
    SsbOpParams& operator=(SsbOpParams&& other) noexcept;
    ~SsbOpParams();

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    size_t capacity() const;
    SsbOpParam* data() { return on_heap ? heap_data() : inline_data(); }
    const SsbOpParam* data() const { return on_heap ? heap_data() : inline_data(); }
    iterator begin() { return data(); }
    iterator end() { return data() + count; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + count; }
    SsbOpParam& operator[](size_t i) { return data()[i]; }
    const SsbOpParam& operator[](size_t i) const { return data()[i]; }
    // std::out_of_range past the end.
    SsbOpParam& at(size_t i);
    const SsbOpParam& at(size_t i) const;
    SsbOpParam& front() { return data()[0]; }
    const SsbOpParam& front() const { return data()[0]; }
    SsbOpParam& back() { return data()[count - 1]; }
    const SsbOpParam& back() const { return data()[count - 1]; }

    void reserve(size_t n);
    void push_back(SsbOpParam param);
    void pop_back() { --count; }
    void resize(size_t n);
    void clear() { count = 0; }

    friend bool operator==(const SsbOpParams& a, const SsbOpParams& b);

private:
    static constexpr size_t INLINE_CAPACITY = 2;
    // Without a heap buffer `storage` holds the parameters; with one it holds the buffer's address
    // and capacity (copied in and out, as it is only 4-byte aligned).
    SsbOpParam* inline_data() { return std::launder(reinterpret_cast<SsbOpParam*>(storage)); }
    const SsbOpParam* inline_data() const { return std::launder(reinterpret_cast<const SsbOpParam*>(storage)); }
    SsbOpParam* heap_data() const;
    uint32_t heap_capacity() const;
    void set_heap(SsbOpParam* buffer, uint32_t capacity);
    void grow_to(size_t n);
    void assign(const SsbOpParam* first, size_t n);

    uint32_t count : 31;
    uint32_t on_heap : 1;
    alignas(SsbOpParam) unsigned char storage[INLINE_CAPACITY * sizeof(SsbOpParam)];
};

// One instruction: the opcode as the static data names it, and its parameters. The opcode's
// `params` count (unless -1, variable) is the number of parameters.
struct SsbOperation {
    SsbOpCodeRef op_code;
    SsbOpParams params;

    friend bool operator==(const SsbOperation& a, const SsbOperation& b) {
        return a.op_code->id == b.op_code->id && a.op_code->name == b.op_code->name && a.params == b.params;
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
