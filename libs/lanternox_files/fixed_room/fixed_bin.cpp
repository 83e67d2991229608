// Fixed rooms (BALANCE/fixed.bin), version 2:
// | offset | size | field                                                       |
// |--------|------|-------------------------------------------------------------|
// | 0      | 4    | magic "LXFP"                                                |
// | 4      | 2    | version (2)                                                 |
// | 6      | 2    | reserved, 0                                                 |
// | 8      | 4    | R, the number of rooms                                      |
// | 12     |      | R rooms: u16 width W, u16 height H, then W × H actions      |
// An action (4 bytes, row-major): u16 value, u16 direction. The value is a tile rule's value, or
// an entity id + 16 when it is none; the direction is 0 for none, else a script direction's
// ssa_id.
#include "lanternox_files/fixed_room/fixed_bin.h"

#include <map>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_files {

namespace FileType {
// The single handler object that FileType::FIXED_BIN names, built at static initialisation.
const FixedBinHandler FIXED_BIN;
}

namespace {

constexpr char FIXED_MAGIC[4] = {'L', 'X', 'F', 'P'};
constexpr uint16_t FIXED_VERSION = 2;
constexpr size_t ACTION_SIZE = 4;
constexpr int MAX_ACTION_VALUE = 0xffff;

// Used only when reading, where each stored direction id must be matched to a script direction. It
// throws before any byte is read, so a missing option fails the whole call at once. Writing needs
// no static data because it takes the ssa_id from the direction itself.
const Pmd2Data& static_data_of(const HandlerOptions& options) {
    if (!options.static_data) throw Error("FIXED_BIN needs the option static_data.");
    return *options.static_data;
}

// Width and height are ints in the model but u16 on disk. Without this check, a width of 70000
// would wrap to 4464 and corrupt the file. Instead, OverflowError reports the bounds 0 and 0xffff.
uint16_t checked_size(int value, const char* field) {
    if (value < 0 || value > 0xffff) {
        throw OverflowError(std::string("A fixed room's ") + field + " of " + std::to_string(value) +
                                " does not fit 16 bits.",
                            0, 0xffff);
    }
    return static_cast<uint16_t>(value);
}

}  // namespace

// The rows come first in the arguments (size_y, then size_x). For example, size_y 2 and size_x 3
// need exactly 6 actions. The product is taken in size_t so large sizes cannot overflow int.
FixedFloor FixedFloor::new_floor(int size_y, int size_x, std::vector<FixedFloorActionRule> actions) {
    if (size_x < 0 || size_y < 0 || actions.size() != static_cast<size_t>(size_x) * static_cast<size_t>(size_y)) {
        throw Error("A fixed room of " + std::to_string(size_x) + " × " + std::to_string(size_y) + " cells cannot hold " +
                    std::to_string(actions.size()) + " actions.");
    }
    FixedFloor floor;
    floor.width = size_x;
    floor.height = size_y;
    floor.actions = std::move(actions);
    return floor;
}

// Builds a new vector row by row, copying old cells through at(). at() still indexes with the old
// width, so width and height are only updated after the move. For example, a 3 × 2 room resized to
// 2 × 3 keeps (0,0), (1,0), (0,1) and (1,1), and fills row 2 with TileRule{}.
void FixedFloor::resize(int new_width, int new_height) {
    if (new_width < 0 || new_height < 0) {
        throw Error("A fixed room cannot be " + std::to_string(new_width) + " × " + std::to_string(new_height) +
                    " cells.");
    }
    std::vector<FixedFloorActionRule> resized;
    resized.reserve(static_cast<size_t>(new_width) * static_cast<size_t>(new_height));
    for (int y = 0; y < new_height; ++y) {
        for (int x = 0; x < new_width; ++x) {
            if (x < width && y < height) {
                resized.push_back(at(x, y));
            } else {
                resized.emplace_back(TileRule{});
            }
        }
    }
    actions = std::move(resized);
    width = new_width;
    height = new_height;
}

// Checks x and y against the room's declared size so the error names the cell. actions.at then
// also guards against a vector whose length no longer matches width × height.
const FixedFloorActionRule& FixedFloor::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        throw Error("The cell (" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the room.");
    }
    return actions.at(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
}

// Reuses the const overload. The const_cast only removes the const that the call itself added,
// because this overload runs on a non-const room.
FixedFloorActionRule& FixedFloor::at(int x, int y) {
    return const_cast<FixedFloorActionRule&>(static_cast<const FixedFloor&>(*this).at(x, y));
}

std::string FixedBin::to_string() const {
    return "FixedBin(" + std::to_string(fixed_floors.size()) + " rooms)";
}

std::shared_ptr<Model> FixedBinHandler::deserialize_model(std::span<const uint8_t> data,
                                                          const HandlerOptions& options) const {
    // The map is built once, before the loop, so each action's direction lookup is a find rather
    // than a scan.
    const auto directions = static_data_of(options).script_data.directions_by_ssa_id();
    lxbase::ByteReader r(data, "FIXED_BIN");
    read_format_header(r, FIXED_MAGIC, FIXED_VERSION);
    // The reserved u16 at offset 6 must be 0, which is what serialize_model writes.
    if (r.u16("reserved") != 0) r.fail("reserved", 6, "is not 0");
    auto model = std::make_shared<FixedBin>();
    // 4 is the size of the smallest room record: a width and a height with no actions.
    const size_t rooms = r.checked_count(r.u32("room count"), 4, "room count");
    model->fixed_floors.reserve(rooms);
    for (size_t i = 0; i < rooms; ++i) {
        FixedFloor floor;
        floor.width = r.u16("width");
        floor.height = r.u16("height");
        // The product is taken in 64 bits, so 65535 × 65535 cells cannot overflow before the byte
        // count is checked.
        const size_t cells = r.checked_count(static_cast<uint64_t>(floor.width) * static_cast<uint64_t>(floor.height),
                                             ACTION_SIZE, "actions");
        floor.actions.reserve(cells);
        for (size_t c = 0; c < cells; ++c) {
            // The offset is saved before reading so that failures point into this action; the
            // direction lies 2 bytes after it.
            const size_t at = r.pos();
            const uint16_t value = r.u16("action");
            const uint16_t direction_id = r.u16("direction");
            std::optional<Pmd2ScriptDirection> direction;
            // Direction id 0 means none. Any other id must be a known ssa_id, or the read fails.
            if (direction_id != 0) {
                const auto found = directions.find(direction_id);
                if (found == directions.end()) r.fail("direction", at + 2, "names no direction");
                direction = found->second;
            }
            // Tile rule values are tried first, so a value that is a tile rule never becomes an
            // entity. Values below the offset that are not tile rules are rejected. Any other
            // value v becomes entity v − 16; for example, a value of 20 that is not a tile rule
            // reads as entity 4.
            if (auto type = tile_rule_type_from_value(value)) {
                floor.actions.emplace_back(TileRule{*type, direction});
            } else if (value < ENTITY_RULE_OFFSET) {
                r.fail("action", at, "is no tile rule");
            } else {
                floor.actions.emplace_back(EntityRule{value - ENTITY_RULE_OFFSET, direction});
            }
        }
        model->fixed_floors.push_back(std::move(floor));
    }
    // Trailing bytes after the last room are rejected, so each file has exactly one reading.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return model;
}

std::vector<uint8_t> FixedBinHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    // A model of another type makes the reference dynamic_cast throw std::bad_cast.
    const auto& fixed = dynamic_cast<const FixedBin&>(model);
    lxbase::ByteWriter w;
    write_format_header(w, FIXED_MAGIC, FIXED_VERSION);
    w.u16(0);
    w.u32(static_cast<uint32_t>(fixed.fixed_floors.size()));
    for (size_t i = 0; i < fixed.fixed_floors.size(); ++i) {
        const auto& floor = fixed.fixed_floors[i];
        const std::string room = "Fixed room " + std::to_string(i);
        // Rooms filled through new_floor or resize always pass this check. It catches fields
        // edited directly before any of the room's cells are written.
        if (floor.width < 0 || floor.height < 0 ||
            floor.actions.size() != static_cast<size_t>(floor.width) * static_cast<size_t>(floor.height)) {
            throw Error(room + " holds " + std::to_string(floor.actions.size()) + " actions for " +
                        std::to_string(floor.width) + " × " + std::to_string(floor.height) + " cells.");
        }
        w.u16(checked_size(floor.width, "width"));
        w.u16(checked_size(floor.height, "height"));
        for (const auto& action : floor.actions) {
            int value = 0;
            const std::optional<Pmd2ScriptDirection>* direction = nullptr;
            if (const auto* tile = std::get_if<TileRule>(&action)) {
                value = static_cast<int>(tile->tr_type);
                direction = &tile->direction;
            } else if (const auto* entity = std::get_if<EntityRule>(&action)) {
                // The second test keeps id + 16 within a u16. For example, id 65519 stores as
                // 65535, while id 65520 is refused.
                if (!entity_id_is_placeable(entity->entity_rule_id) ||
                    entity->entity_rule_id > MAX_ACTION_VALUE - ENTITY_RULE_OFFSET) {
                    throw Error(room + " holds the entity " + std::to_string(entity->entity_rule_id) +
                                ", which cannot be placed in a room.");
                }
                value = entity->entity_rule_id + ENTITY_RULE_OFFSET;
                direction = &entity->direction;
            } else {
                // Only DirectRule is left here. It exists just in previews of generated floors and
                // has no stored form.
                throw Error(room + " holds a tile of a generated floor, which cannot be stored.");
            }
            w.u16(static_cast<uint16_t>(value));
            // No direction is written as 0, the same value the reader turns back into none.
            w.u16(*direction ? (*direction)->ssa_id : uint16_t{0});
        }
    }
    return w.take();
}

}  // namespace lanternox_files
