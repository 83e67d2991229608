#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/image.h"
#include "lanternox/core/discord/presence_fields.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/modules/item_tree_entry_ref.h"
#include "lanternox/module/misc_graphics/font_open_description.h"
#include "lanternox/module/misc_graphics/wte_open_description.h"

namespace lanternox_files {
class AbstractFont;
class Chr;
class GraphicFont;
class DungeonBinPack;
class Model;
class W16;
class Wte;
class Wtu;
class ZMappaT;
}  // namespace lanternox_files

namespace lanternox {
template <typename M>
class ModelContext;
class ViewClass;
}  // namespace lanternox

namespace lanternox::misc_graphics {

inline constexpr const char* W16_FILE_EXT = "w16";
inline constexpr const char* WTE_FILE_EXT = "wte";
inline constexpr const char* WTU_FILE_EXT = "wtu";
inline constexpr const char* DAT_FILE_EXT = "dat";
inline constexpr const char* BIN_FILE_EXT = "bin";
inline constexpr const char* PAL_FILE_EXT = "pal";
inline constexpr const char* CHR_FILE_EXT = "chr";
inline constexpr const char* ZMAPPAT_FILE_EXT = "zmappat";
// Label and item data of the cartridge-removed row; no file of that name exists.
inline constexpr const char* CART_REMOVED_NAME = "cart_removed.at";
inline constexpr const char* DUNGEON_BIN_PATH = "DUNGEON/dungeon.bin";

// The palettes of the banner fonts: font file and palette file (or none), in row order.
struct FontPalAssoc {
    const char* font;
    const char* pal;
};
inline constexpr FontPalAssoc FONT_PAL_ASSOC[] = {
    {"FONT/banner.bin", "FONT/b_pal.bin"},     {"FONT/banner.bin", "FONT/b_pal2.bin"},
    {"FONT/banner_c.bin", "FONT/b_pal_r.bin"}, {"FONT/banner_c.bin", "FONT/b_pal_p.bin"},
    {"FONT/banner_s.bin", nullptr},
};

// Graphics that belong to no map background and no dungeon tileset: CHR images, W16 collections
// and the picture shown when the cartridge is removed (kept compressed inside ARM9). The file
// lists are taken once, when the module is built with its project; the tree rows and the member
// lists of DUNGEON/dungeon.bin when the tree is built.
class MiscGraphicsModule : public AbstractModule, public PresenceFields {
public:
    static const char* name() { return "misc_graphics"; }
    static const char* class_name() { return "MiscGraphicsModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 800; }

    explicit MiscGraphicsModule(RomProject& rom_project);
    ~MiscGraphicsModule() override;
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;

    // The ROM's files by kind, in the project's listing order; the font lists sorted by bytes.
    std::vector<std::string> list_of_w16s;
    std::vector<std::string> list_of_wtes;
    std::vector<std::string> list_of_wtus;
    std::vector<std::string> list_of_font_dats;
    std::vector<std::string> list_of_font_sir0s;
    std::vector<std::string> list_of_graphic_fonts;
    std::vector<std::string> list_of_bins;
    std::vector<std::string> list_of_pals;
    std::vector<std::string> list_of_chrs;
    std::vector<std::string> list_of_banner_fonts;

    // Members of DUNGEON/dungeon.bin, in the container's order (filled with the tree).
    const std::vector<std::string>& dungeon_bin_wtes() const { return dungeon_bin_wte_names; }
    const std::vector<std::string>& dungeon_bin_wtus() const { return dungeon_bin_wtu_names; }
    const std::vector<std::string>& dungeon_bin_zmappats() const { return dungeon_bin_zmappat_names; }

    // The W16 at that index of list_of_w16s (std::out_of_range outside it).
    std::shared_ptr<lanternox_files::W16> get_w16(int64_t index);
    // The CHR file, given the palettes of its same-stem .pal file when the ROM has one.
    std::shared_ptr<lanternox_files::Chr> get_chr(const std::string& path);
    // The picture decoded anew from ARM9.
    lximage::Image get_cart_removed_data();
    // Writes the picture into ARM9 and marks its row; a refused picture (UserValueError) leaves
    // ARM9 and the marks as they were.
    void set_cart_removed_data(const lximage::Image& image);

    // The character-table font of a FONT_DAT, FONT_SIR0 or BANNER_FONT description (null for another
    // kind); a banner font is handed the palette its FontOpenDescription names, if any, at each call.
    std::shared_ptr<lanternox_files::AbstractFont> get_font(const FontOpenDescription& description);
    // The graphic font of a GRAPHIC_FONT description (null for another kind), given its palette.
    std::shared_ptr<lanternox_files::GraphicFont> get_graphic_font(const FontOpenDescription& description);

    // Textures and rectangle tables that are ROM files.
    std::shared_ptr<lanternox_files::Wte> get_wte(const std::string& path);
    std::shared_ptr<lanternox_files::Wtu> get_wtu(const std::string& path);
    // The model of a member of DUNGEON/dungeon.bin, read inside the container's context (Error
    // without the container or the member).
    std::shared_ptr<lanternox_files::Model> get_dungeon_bin_file(const std::string& name);

    void mark_w16_as_modified(int64_t index);
    // A container description stores both models as members of DUNGEON/dungeon.bin and marks it; a ROM
    // description marks the .wte and, when it has one, the .wtu file. Either way the row is marked.
    void mark_wte_as_modified(const WteOpenDescription& description, std::shared_ptr<lanternox_files::Wte> wte,
                              std::shared_ptr<lanternox_files::Wtu> wtu);
    // Stores the model as member `name` of DUNGEON/dungeon.bin and marks the container and the row.
    void mark_zmappat_as_modified(std::shared_ptr<lanternox_files::ZMappaT> model, const std::string& name);
    // Marks the font file, its palette file, its row and the rows of the same font with another
    // palette that exists.
    void mark_font_as_modified(const FontOpenDescription& description);
    // Marks the CHR file, its same-stem .pal file when present, and its row.
    void mark_chr_as_modified(const std::string& path);

    // The rows by key: ROM path or CART_REMOVED_NAME; dungeon.bin members by member name.
    const std::map<std::string, ItemTreeEntryRef>& rom_rows() const { return rows_by_path; }
    const std::map<std::string, ItemTreeEntryRef>& dungeon_bin_rows() const { return rows_by_member; }

    // "list_of_w16s": the ROM path at that index.
    std::optional<std::string> presence_list_entry(std::string_view field, int64_t index) const override;

private:
    std::optional<std::string> same_stem_pal(const std::string& chr_path) const;
    void add_font_rows(const std::function<void(const std::string&, const ViewClass&, ItemData)>& add_row);
    void mark_row(const std::string& key);
    void mark_member_row(const std::string& name);
    ModelContext<lanternox_files::DungeonBinPack>& container();

    std::shared_ptr<ModelContext<lanternox_files::DungeonBinPack>> dungeon_bin_context;
    std::vector<std::string> dungeon_bin_wte_names;
    std::vector<std::string> dungeon_bin_wtu_names;
    std::vector<std::string> dungeon_bin_zmappat_names;
    ItemTree* item_tree = nullptr;
    std::map<std::string, ItemTreeEntryRef> rows_by_path;
    std::map<std::string, ItemTreeEntryRef> rows_by_member;
};

}  // namespace lanternox::misc_graphics
