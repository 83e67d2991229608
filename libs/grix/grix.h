#pragma once

// The tileset exchange package: a dungeon tileset as files an image editor can work on. A package
// is a folder with three rule sheets (one per variation), a sheet of the extra rules and of every
// chunk no rule uses, and an XML document with the palettes, the palette animation and the name
// of that last sheet. docs/formats.md describes the layout.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "grix/layout.h"
#include "image/image.h"
#include "lanternox_files/dungeon_bin/dma.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dpla.h"

namespace lxgrix {

// File names of the sheets in an exported package: the three variations, then the rest.
inline constexpr const char* VAR0_FN = "variation0.png";
inline constexpr const char* VAR1_FN = "variation1.png";
inline constexpr const char* VAR2_FN = "variation2.png";
inline constexpr const char* REST_FN = "rest.png";

// Palettes a sheet can show: colour index = palette x 16 + colour.
inline constexpr size_t SHEET_PALETTES = lanternox_files::DPL_MAX_PAL;

// The rule type of each block of a rule sheet, left to right.
inline constexpr lanternox_files::DmaType SHEET_TYPES[] = {
    lanternox_files::DmaType::WALL, lanternox_files::DmaType::WATER, lanternox_files::DmaType::FLOOR};

// A tileset laid out as a package. Takes a copy of the five models: later edits of them do not
// reach an exporter made before.
class ExplorersGrix {
public:
    ExplorersGrix(const lanternox_files::Dma& dma, const lanternox_files::Dpc& dpc,
                  const lanternox_files::Dpci& dpci, const lanternox_files::Dpl& dpl,
                  const lanternox_files::Dpla& dpla);

    // The package's XML document (root <grix>): palettes, palette animation, the sheets.
    pugi::xml_document get_xml() const;
    // The three rule sheets and the rest sheet, indexed, the palettes end to end as their colour
    // table (a new colour table re-colours them).
    std::vector<lximage::Image> get_tiles() const;
    // The file names of get_tiles()'s images, in the same order.
    std::vector<std::string> get_filenames() const;

    // The chunks the rest sheet shows after the extra rules: those no rule and no extra rule
    // uses, in chunk order.
    const std::vector<size_t>& rest_chunks() const { return unused_chunks; }

private:
    lanternox_files::Dma dma;
    lanternox_files::Dpc dpc;
    lanternox_files::Dpci dpci;
    lanternox_files::Dpl dpl;
    lanternox_files::Dpla dpla;
    std::vector<size_t> unused_chunks;
};

// Reads a package back into a tileset. The models given are changed only when the whole package
// is read: a refused package leaves them as they were.
class ExplorersGrixImporter {
public:
    ExplorersGrixImporter(lanternox_files::Dma& dma, lanternox_files::Dpc& dpc, lanternox_files::Dpci& dpci,
                          lanternox_files::Dpl& dpl, lanternox_files::Dpla& dpla);

    // `folder` holds the package, `xml` is its document, `var0` to `var2` its rule sheets. The
    // sheets are cut into chunks and tiles; equal tiles (mirrored too) and equal chunks are
    // stored once; tile 0 and chunk 0 are blank. Refuses with lanternox_files::UserValueError
    // (nothing changed): a missing file, a document that is not a package, a sheet name in it
    // that is not a plain file name, a sheet that is not indexed or not of its size, a tile
    // with colours of two palettes or of a palette past the twelve, more tiles or chunks than
    // the formats hold, palettes or animation that cannot be stored.
    void do_import(const std::filesystem::path& folder, const std::filesystem::path& xml,
                   const std::filesystem::path& var0, const std::filesystem::path& var1,
                   const std::filesystem::path& var2);

private:
    lanternox_files::Dma& dma;
    lanternox_files::Dpc& dpc;
    lanternox_files::Dpci& dpci;
    lanternox_files::Dpl& dpl;
    lanternox_files::Dpla& dpla;
};

// The image that explains the rule sheets: each chunk cell shows its neighbourhood, the middle
// tile in the colour of the rule type and each neighbour in that colour when the key says it is
// of the same kind, else dark. Drawn into the package's data folder at build time.
std::filesystem::path get_template_file();

// The document as indented text, with its XML declaration.
std::string prettify(const pugi::xml_node& node);

}  // namespace lxgrix
