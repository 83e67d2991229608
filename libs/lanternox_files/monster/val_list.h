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
    void set_list(std::vector<uint16_t> values) {
        list = std::move(values);
        wide_list.clear();
        wide = false;
    }
    // Lists of 2-byte or 4-byte values (the metronome pool holds u32 move numbers). The element
    // size is the file's; get_list with the other size throws Error. set_list makes it the file's.
    std::vector<uint32_t> get_list(int element_size) const;
    void set_list(std::vector<uint32_t> values, int element_size);
    int element_size() const { return wide ? 4 : 2; }

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<ValList>(*this); }
    friend bool operator==(const ValList& a, const ValList& b) {
        return a.list == b.list && a.wide == b.wide && a.wide_list == b.wide_list;
    }

private:
    std::vector<uint16_t> list;
    bool wide = false;                 // 4-byte values, kept in wide_list
    std::vector<uint32_t> wide_list;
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
