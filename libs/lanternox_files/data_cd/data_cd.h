#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lanternox_files/asm/arm_assembler.h"
#include "lanternox_files/core/handler.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

// An effect-code table (BALANCE/waza_cd.bin, item_cd.bin, process.bin): each entry (a move, an
// item, a special process) names one effect, and each effect is a block of ARM machine code.
// Every entry names an existing effect; the operations keep it so.
class DataCD : public Model {
public:
    DataCD() = default;
    DataCD(std::vector<uint16_t> item_effects, std::vector<std::vector<uint8_t>> effect_codes);

    size_t nb_items() const { return items.size(); }
    size_t nb_effects() const { return effects.size(); }

    // std::out_of_range for an entry or effect that does not exist.
    uint16_t get_item_effect_id(size_t item) const;
    void set_item_effect_id(size_t item, uint16_t effect);
    void add_item_effect_id(uint16_t effect);
    // The entries that name the effect, in order.
    std::vector<size_t> get_all_of(size_t effect) const;

    const std::vector<uint8_t>& get_effect_code(size_t effect) const;
    // Stores the bytes unchanged, without any check.
    void set_effect_code(size_t effect, std::vector<uint8_t> code);
    // Assembles the source at address 0 and stores the code. AsmError (its text names the line)
    // when it does not assemble; the effect keeps its code then.
    void import_armips_effect_code(size_t effect, const std::string& source, const ArmToolchain& tools = {});
    // Appends an effect; its number is the former nb_effects(). UserValueError past 65536 effects.
    size_t add_effect_code(std::vector<uint8_t> code);
    // Removes the effect; entries naming later effects follow their effect down by one.
    // UserValueError when entries still name it or it is the only effect.
    void del_effect_code(size_t effect);

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<DataCD>(*this); }
    friend bool operator==(const DataCD& a, const DataCD& b) { return a.items == b.items && a.effects == b.effects; }

private:
    void check_effect(size_t effect) const;

    std::vector<uint16_t> items;
    std::vector<std::vector<uint8_t>> effects;
};

class DataCDHandler : public TypedHandler<DataCD> {
public:
    const char* name() const override { return "DATA_CD"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data, const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const DataCDHandler DATA_CD;
}

}  // namespace lanternox_files
