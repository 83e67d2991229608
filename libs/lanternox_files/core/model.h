#pragma once

#include <memory>
#include <string>

namespace lanternox_files {

// Base of every game-file model. Models are plain data edited in place by the editor; the
// project cache holds them by shared pointer and compares them by identity.
class Model {
public:
    virtual ~Model() = default;
    // A short text form for logs and error reports (never the whole content).
    virtual std::string to_string() const = 0;
    // A deep copy, for the editors that work on a copy and swap it in on success.
    virtual std::unique_ptr<Model> clone() const = 0;

protected:
    Model() = default;
    Model(const Model&) = default;
    Model& operator=(const Model&) = default;
};

}  // namespace lanternox_files
