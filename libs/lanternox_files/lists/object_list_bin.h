#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lanternox_files/core/handler.h"
#include "lanternox_files/static_data/pmd2_script_object.h"

namespace lanternox_files {

// The ROM path of the object list.
inline constexpr const char* OBJECT_LIST_PATH = "BALANCE/objects.bin";
// The longest object name, in characters.
inline constexpr size_t OBJECT_NAME_MAX = 10;

// The script objects of the game (BALANCE/objects.bin), in the order scenes refer to them. A name
// has at most OBJECT_NAME_MAX characters, each with a code below 256; the model keeps it in UTF-8.
class ObjectListBin : public Model {
public:
    std::vector<Pmd2ScriptObject> list;

    std::string to_string() const override { return "ObjectListBin(" + std::to_string(list.size()) + " objects)"; }
    std::unique_ptr<Model> clone() const override { return std::make_unique<ObjectListBin>(*this); }
    friend bool operator==(const ObjectListBin& a, const ObjectListBin& b) { return a.list == b.list; }
};

// Reads and writes object lists. Takes no options.
class ObjectListBinHandler : public TypedHandler<ObjectListBin> {
public:
    const char* name() const override { return "OBJECT_LIST_BIN"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    // Throws Error for more than 65535 objects or a name the file cannot hold.
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const ObjectListBinHandler OBJECT_LIST_BIN;
}

}  // namespace lanternox_files
