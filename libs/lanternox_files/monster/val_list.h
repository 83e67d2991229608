#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

// A plain list of numbers, such as the monster name sort lists of each language
// (BALANCE/<m2n>, BALANCE/<n2m> as the static data's languages name them).
class ValList : public Model {
public:
    ValList() = default;
    explicit ValList(std::vector<uint16_t> values) : list(std::move(values)) {}

    const std::vector<uint16_t>& get_list() const { return list; }
    void set_list(std::vector<uint16_t> values) { list = std::move(values); }

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<ValList>(*this); }
    friend bool operator==(const ValList& a, const ValList& b) { return a.list == b.list; }

private:
    std::vector<uint16_t> list;
};

class ValListHandler : public TypedHandler<ValList> {
public:
    const char* name() const override { return "VAL_LIST"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const ValListHandler VAL_LIST;
}

}  // namespace lanternox_files
