/*
 * Backs the two compact types that make up every operation of a compiled script: SsbOpCodeRef, a
 * 4-byte index into one process-wide pool of opcode copies, and SsbOpParams, a parameter vector
 * that keeps up to two parameters in its own bytes. Building an SsbOpCodeRef from an opcode
 * interns it in the pool. Equal opcodes get one index, so handles can be compared by index alone,
 * and get() reads the copy back without a lock. SsbOpParams moves its parameters to a heap buffer
 * once a third one is added, and from then on its storage bytes hold that buffer's address and
 * capacity. The routine-name helpers build the script language's spelling of a routine's type and
 * link.
 */
#include "lanternox_files/ssb/ssb.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/static_data/pmd2_script_data.h"

namespace lanternox_files {

// A large script holds millions of operations; keep each one small.
static_assert(sizeof(SsbOpCodeRef) == 4);
// Both modes fit in these 20 bytes. There is one 4-byte word for count and on_heap and 16 bytes of
// storage. Inline, the storage holds two 8-byte parameters (a 1-byte kind padded to 4, then an
// int32). On the heap it holds the buffer address followed by a 4-byte capacity.
static_assert(sizeof(SsbOpParams) == 20);

namespace {

// Only the id, name and parameter count are compared, plus each argument's type and name. Two
// opcodes that agree on these share one pool index, which is why comparing two handles by index
// gives the same answer as comparing these fields.
bool same_op_code(const Pmd2ScriptOpCode& a, const Pmd2ScriptOpCode& b) {
    if (a.id != b.id || a.name != b.name || a.params != b.params || a.arguments.size() != b.arguments.size())
        return false;
    for (size_t i = 0; i < a.arguments.size(); ++i) {
        if (a.arguments[i].type != b.arguments[i].type || a.arguments[i].name != b.arguments[i].name) return false;
    }
    return true;
}

// The shared copies of the opcodes that operations refer to, one per distinct opcode, numbered in
// the order they were first seen. Copies are stored in fixed blocks that never move, so reading
// one needs no lock; adding one takes the lock.
class OpCodePool {
public:
    OpCodePool() { intern(Pmd2ScriptOpCode{}); }  // number 0: the empty opcode of default handles

    // Only opcodes with the same id are compared. A match returns its existing index; otherwise
    // the copy goes in the next free slot. For example, index 300 goes to block 1, slot 44.
    uint32_t intern(const Pmd2ScriptOpCode& op_code) {
        std::lock_guard lock(mutex);
        auto& candidates = by_id[op_code.id];
        for (uint32_t index : candidates) {
            if (same_op_code(at(index), op_code)) return index;
        }
        // 256 copies per block times 4096 blocks allows 1,048,576 distinct opcodes.
        if (count == BLOCK_SIZE * MAX_BLOCKS) throw Error("SSB: too many different opcodes");
        const uint32_t index = count;
        // A block is allocated only when the first index of its range is reached. The release
        // store pairs with the acquire load in at(), so a reader that has an index from this pool
        // sees an allocated block.
        Pmd2ScriptOpCode* block = blocks[index / BLOCK_SIZE].load(std::memory_order_acquire);
        if (!block) {
            block = new Pmd2ScriptOpCode[BLOCK_SIZE];
            blocks[index / BLOCK_SIZE].store(block, std::memory_order_release);
        }
        // The copy is written before count grows and before the index is handed out. Blocks are
        // never moved or freed, so references returned by at() stay valid for the whole run.
        block[index % BLOCK_SIZE] = op_code;
        candidates.push_back(index);
        ++count;
        return index;
    }

    // Takes no lock. `index` must be one that intern returned, otherwise the block pointer may
    // still be null.
    const Pmd2ScriptOpCode& at(uint32_t index) const {
        return blocks[index / BLOCK_SIZE].load(std::memory_order_acquire)[index % BLOCK_SIZE];
    }

private:
    static constexpr uint32_t BLOCK_SIZE = 256;
    static constexpr uint32_t MAX_BLOCKS = 4096;

    std::array<std::atomic<Pmd2ScriptOpCode*>, MAX_BLOCKS> blocks{};
    std::mutex mutex;
    uint32_t count = 0;
    // Candidate indices grouped by opcode id, so intern compares against only the few copies that
    // share the new opcode's id.
    std::unordered_map<uint16_t, std::vector<uint32_t>> by_id;
};

// Never destroyed: handles in static objects may still be read while the program exits.
OpCodePool& op_code_pool() {
    // The local static is initialised once, even with several threads calling. The pool is
    // deliberately leaked rather than destroyed.
    static OpCodePool* pool = new OpCodePool;
    return *pool;
}

}  // namespace

// Each construction takes the pool lock, so callers that build many handles for the same opcode
// benefit from caching them.
SsbOpCodeRef::SsbOpCodeRef(const Pmd2ScriptOpCode& op_code) : index(op_code_pool().intern(op_code)) {}

const Pmd2ScriptOpCode& SsbOpCodeRef::get() const {
    return op_code_pool().at(index);
}

// Each of these constructors starts from the empty inline state, so assign never frees a buffer it
// does not own.
SsbOpParams::SsbOpParams(std::initializer_list<SsbOpParam> params) : SsbOpParams() {
    assign(params.begin(), params.size());
}

SsbOpParams::SsbOpParams(const std::vector<SsbOpParam>& params) : SsbOpParams() {
    assign(params.data(), params.size());
}

SsbOpParams::SsbOpParams(const SsbOpParams& other) : SsbOpParams() {
    assign(other.data(), other.size());
}

// Delegating to the empty state first means the move assignment below finds on_heap 0 and frees
// nothing.
SsbOpParams::SsbOpParams(SsbOpParams&& other) noexcept : SsbOpParams() {
    *this = std::move(other);
}

SsbOpParams& SsbOpParams::operator=(const SsbOpParams& other) {
    if (this != &other) assign(other.data(), other.size());
    return *this;
}

// Copying the raw storage bytes moves either the inline parameters or the heap address and
// capacity. `other` is left empty and inline, so its destructor frees nothing and the buffer has
// exactly one owner.
SsbOpParams& SsbOpParams::operator=(SsbOpParams&& other) noexcept {
    if (this == &other) return *this;
    if (on_heap) delete[] heap_data();
    std::memcpy(storage, other.storage, sizeof storage);
    count = other.count;
    on_heap = other.on_heap;
    other.count = 0;
    other.on_heap = 0;
    return *this;
}

SsbOpParams::~SsbOpParams() {
    if (on_heap) delete[] heap_data();
}

size_t SsbOpParams::capacity() const {
    return on_heap ? heap_capacity() : INLINE_CAPACITY;
}

SsbOpParam& SsbOpParams::at(size_t i) {
    if (i >= count) throw std::out_of_range("SsbOpParams::at");
    return data()[i];
}

const SsbOpParam& SsbOpParams::at(size_t i) const {
    if (i >= count) throw std::out_of_range("SsbOpParams::at");
    return data()[i];
}

void SsbOpParams::reserve(size_t n) {
    if (n > capacity()) grow_to(n);
}

void SsbOpParams::push_back(SsbOpParam param) {
    // Growth goes 2 inline, then 4, 8, 16 on the heap, doubling each time the vector is full.
    if (count == capacity()) grow_to(std::max<size_t>(4, 2 * capacity()));
    data()[count] = param;
    ++count;
}

// New slots become INTEGER 0. Shrinking keeps the capacity and any heap buffer.
void SsbOpParams::resize(size_t n) {
    reserve(n);
    for (size_t i = count; i < n; ++i) data()[i] = SsbOpParam{};
    // reserve has already thrown for anything above 0x7fffffff, so the mask never changes the
    // value; it only fits the 31-bit field.
    count = static_cast<uint32_t>(n) & 0x7fffffffu;
}

// Compares sizes and elements only, so an inline list and a heap list with the same parameters are
// equal.
bool operator==(const SsbOpParams& a, const SsbOpParams& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

SsbOpParam* SsbOpParams::heap_data() const {
    SsbOpParam* buffer = nullptr;
    std::memcpy(&buffer, storage, sizeof buffer);
    return buffer;
}

uint32_t SsbOpParams::heap_capacity() const {
    uint32_t capacity = 0;
    std::memcpy(&capacity, storage + sizeof(SsbOpParam*), sizeof capacity);
    return capacity;
}

void SsbOpParams::set_heap(SsbOpParam* buffer, uint32_t capacity) {
    std::memcpy(storage, &buffer, sizeof buffer);
    std::memcpy(storage + sizeof buffer, &capacity, sizeof capacity);
    on_heap = 1;
}

// The old elements are copied out before set_heap overwrites the storage bytes. When leaving
// inline mode, those bytes are exactly where the old parameters lived.
void SsbOpParams::grow_to(size_t n) {
    if (n > 0x7fffffffu) throw std::length_error("SsbOpParams: too many parameters");
    auto* buffer = new SsbOpParam[n];
    std::copy(begin(), end(), buffer);
    if (on_heap) delete[] heap_data();
    set_heap(buffer, static_cast<uint32_t>(n));
}

void SsbOpParams::assign(const SsbOpParam* first, size_t n) {
    if (n > capacity()) {
        // `first` is never inside this object here: a list longer than this one's room.
        if (on_heap) delete[] heap_data();
        // Resetting to an empty inline list makes grow_to copy nothing and not free the buffer a
        // second time.
        on_heap = 0;
        count = 0;
        grow_to(n);
    }
    std::copy(first, first + n, data());
    count = static_cast<uint32_t>(n) & 0x7fffffffu;
}

const char* ssb_routine_type_keyword(SsbRoutineType type) {
    switch (type) {
        case SsbRoutineType::GENERIC:
            return "def";
        case SsbRoutineType::ACTOR:
            return "for_actor";
        case SsbRoutineType::OBJECT:
            return "for_object";
        case SsbRoutineType::PERFORMER:
            return "for_performer";
        case SsbRoutineType::COROUTINE:
            return "coro";
    }
    // An enum class value may hold any byte, so values outside the five cases fall back to "def".
    return "def";
}

// Only 1, 3, 4, 5 and 9 name a type; 2 or 6, for example, give nullopt.
std::optional<SsbRoutineType> ssb_routine_type_of(uint8_t value) {
    switch (static_cast<SsbRoutineType>(value)) {
        case SsbRoutineType::GENERIC:
        case SsbRoutineType::ACTOR:
        case SsbRoutineType::OBJECT:
        case SsbRoutineType::PERFORMER:
        case SsbRoutineType::COROUTINE:
            return static_cast<SsbRoutineType>(value);
    }
    return std::nullopt;
}

// routines.at throws std::out_of_range for a bad index. Examples: generic routine 0 gives "def 0";
// a coroutine linked to 12 gives "coro 12" unless the script data names common routine 12; an
// actor routine at index 3 linked to 12 gives "for_actor(12) 3".
std::string Ssb::routine_name(size_t index, const Pmd2ScriptData* script_data) const {
    const SsbRoutine& routine = routines.at(index);
    const std::string keyword = ssb_routine_type_keyword(routine.type);
    switch (routine.type) {
        case SsbRoutineType::GENERIC:
            return keyword + " " + std::to_string(index);
        case SsbRoutineType::COROUTINE:
            if (script_data) {
                auto routines_by_id = script_data->common_routine_info_by_id();
                if (auto it = routines_by_id.find(routine.linked_to); it != routines_by_id.end())
                    return keyword + " " + it->second.name;
            }
            return keyword + " " + std::to_string(routine.linked_to);
        case SsbRoutineType::ACTOR:
        case SsbRoutineType::OBJECT:
        case SsbRoutineType::PERFORMER:
            break;
    }
    return keyword + "(" + std::to_string(routine.linked_to) + ") " + std::to_string(index);
}

// For example "Ssb<3 routines, 2 position marks>".
std::string Ssb::to_string() const {
    return "Ssb<" + std::to_string(routines.size()) + " routines, " + std::to_string(position_marks.size()) +
           " position marks>";
}

}  // namespace lanternox_files
