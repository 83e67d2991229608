#pragma once

#include "lanternox_files/core/handler.h"
#include "lanternox_files/font/font.h"

namespace lanternox_files {

// Character-table fonts kept as a plain file (FONT/kanji_rd.dat, FONT/unkno_rd.dat).
class FontDatHandler : public TypedHandler<FontDat> {
public:
    const char* name() const override { return "FONT_DAT"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

// Character-table fonts inside a SIR0 wrapper (FONT/kanji.dat, FONT/kanji_b.dat, FONT/unknown.dat).
class FontSir0Handler : public TypedHandler<FontSir0> {
public:
    const char* name() const override { return "FONT_SIR0"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

// Banner fonts (FONT/banner*.bin), drawn in the palettes of separate palette files.
class BannerFontHandler : public TypedHandler<BannerFont> {
public:
    const char* name() const override { return "BANNER_FONT"; }
    std::shared_ptr<Model> deserialize_model(std::span<const uint8_t> data,
                                             const HandlerOptions& options) const override;
    std::vector<uint8_t> serialize_model(const Model& model, const HandlerOptions& options) const override;
};

namespace FileType {
extern const FontDatHandler FONT_DAT;
extern const FontSir0Handler FONT_SIR0;
extern const BannerFontHandler BANNER_FONT;
}  // namespace FileType

}  // namespace lanternox_files
