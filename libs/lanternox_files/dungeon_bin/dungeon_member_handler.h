#pragma once

#include <memory>
#include <span>
#include <vector>

#include "lanternox_files/core/handler.h"

namespace lanternox_files {

class Dma;
class Dpc;
class Dpci;
class Dpl;
class Dpla;
class Dbg;
class Colvec;

// The handler of one kind of tileset or background member of dungeon.bin. Each model reads itself
// (`M::read`, FormatError on bad bytes) and writes itself (`write`, Error for a model that cannot
// be stored).
template <typename M>
class DungeonMemberHandler : public TypedHandler<M> {
public:
    explicit DungeonMemberHandler(const char* kind) : handler_name(kind) {}
    const char* name() const override { return handler_name; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const override {
        return M::read(data);
    }
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions&) const override {
        return dynamic_cast<const M&>(model).write();
    }

private:
    const char* handler_name;
};

namespace FileType {
extern const DungeonMemberHandler<Dma> DMA;
extern const DungeonMemberHandler<Dpc> DPC;
extern const DungeonMemberHandler<Dpci> DPCI;
extern const DungeonMemberHandler<Dpl> DPL;
extern const DungeonMemberHandler<Dpla> DPLA;
extern const DungeonMemberHandler<Dbg> DBG;
extern const DungeonMemberHandler<Colvec> COLVEC;
}  // namespace FileType

}  // namespace lanternox_files
