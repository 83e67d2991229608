/*
 * A handler template that turns raw bytes into an icon model of type M and back. It passes both
 * directions on to read_img_icons and write_img_icons. The two exported instances differ only in M
 * and in the kind string, which also becomes the handler's name.
 */
#pragma once

#include "lanternox_files/core/handler.h"
#include "lanternox_files/dungeon_bin/img_itm.h"
#include "lanternox_files/dungeon_bin/img_trp.h"

namespace lanternox_files {

// The handler of one icon container kind (ImgTrp or ImgItm); both share one byte layout.
template <typename M>
class ImgIconsHandler : public TypedHandler<M> {
public:
    // Only the pointer is stored, so the kind string must outlive the handler; the FileType
    // instances pass string literals.
    explicit ImgIconsHandler(const char* kind) : handler_name(kind) {}
    const char* name() const override { return handler_name; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const override {
        auto model = std::make_shared<M>();
        read_img_icons(data, handler_name, *model);
        return model;
    }
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions&) const override {
        // dynamic_cast to a reference throws std::bad_cast for a model of another type, so the
        // trap handler refuses an item model and the other way round.
        return write_img_icons(dynamic_cast<const M&>(model));
    }

private:
    const char* handler_name;
};

namespace FileType {
extern const ImgIconsHandler<ImgTrp> IMG_TRP;
extern const ImgIconsHandler<ImgItm> IMG_ITM;
}  // namespace FileType

}  // namespace lanternox_files
