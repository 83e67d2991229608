#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lanternox_files/core/model.h"
#include "lanternox_files/core/project_file_manager.h"

namespace lanternox_files {

class Pmd2Data;

// The optional inputs of every handler, in one struct so the project can keep the options a path
// was first opened with and pass exactly those again on save. A handler reads only the fields it
// needs and documents which.
struct HandlerOptions {
    std::shared_ptr<const Pmd2Data> static_data{};
    std::optional<std::string> string_encoding{};  // e.g. "cp1252" for the string files
    // Handlers of files that remember where they came from (the debugger's loaded scripts).
    std::optional<std::string> filename{};
    std::optional<ProjectFileManager> project_fm{};
};

// A stateless reader and writer of one game-file format. Handlers are singletons named by the
// FileType namespace (FileType::STR, FileType::SIR0 ...): deserialize gives a new model, serialize
// its bytes. Malformed input throws lxbase::FormatError.
class Handler {
public:
    virtual ~Handler() = default;
    virtual const char* name() const = 0;
    virtual std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data, const HandlerOptions& options) const = 0;
    virtual std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const = 0;
};

// A handler of one model type: typed deserialize/serialize on top of the generic interface.
template <typename M>
class TypedHandler : public Handler {
public:
    using ModelType = M;
    std::shared_ptr<M> deserialize(std::span<const uint8_t> data, const HandlerOptions& options = {}) const {
        return std::static_pointer_cast<M>(deserialize_model(data, options));
    }
    std::vector<uint8_t> serialize(const M& model, const HandlerOptions& options = {}) const {
        return serialize_model(model, options);
    }
};

}  // namespace lanternox_files
