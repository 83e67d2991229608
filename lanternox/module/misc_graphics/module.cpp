/*
 * Builds the misc-graphics branch of the item tree and serves the models behind its rows. The
 * constructor sorts the ROM's files into lists by extension and by fixed path lists;
 * load_tree_items opens DUNGEON/dungeon.bin when present, adds one row per CHR, W16, texture,
 * font, dungeon.bin member and the cartridge-removed picture, and remembers each row under its
 * key. The getters open models through the project, attaching same-stem or listed palettes and
 * rectangle tables. The mark_* methods flag the backing files, or store into dungeon.bin and flag
 * it, then mark the row; rows are only marked once load_tree_items has set item_tree, and
 * container() throws until it has opened dungeon.bin.
 */
#include "lanternox/module/misc_graphics/module.h"

#include <gtkmm/widget.h>

#include <map>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "lanternox/core/locale/locale_languages.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/binary_name.h"
#include "lanternox/core/project/model_context.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/widget/status_page.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/module/misc_graphics/widget/cart_removed_page.h"
#include "lanternox/module/misc_graphics/widget/chr_page.h"
#include "lanternox/module/misc_graphics/widget/font_page.h"
#include "lanternox/module/misc_graphics/widget/graphic_font_page.h"
#include "lanternox/module/misc_graphics/widget/w16_page.h"
#include "lanternox/module/misc_graphics/widget/wte_wtu_page.h"
#include "lanternox/module/misc_graphics/widget/zmappat_page.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_pack.h"
#include "lanternox_files/font/font_handlers.h"
#include "lanternox_files/font/graphic_font.h"
#include "lanternox_files/hardcoded/hardcoded_cart_removed.h"
#include "lanternox_files/misc_graphics/chr_handler.h"
#include "lanternox_files/misc_graphics/pal_handler.h"
#include "lanternox_files/misc_graphics/w16_handler.h"
#include "lanternox_files/wte/wte.h"
#include "lanternox_files/wte/wtu.h"
#include "lanternox_files/wte/zmappat.h"

namespace lanternox::misc_graphics {

using lanternox_files::_;

namespace {

constexpr const char* MISC_GRAPHICS_ICON = "lanternox-e-graphics-symbolic";

// Exact ROM paths accepted for each font kind; a .dat file not named here gets no font row, and
// the banner fonts are looked up among the .bin files instead.
constexpr std::array<const char*, 2> VALID_FONT_DAT_FILES = {"FONT/kanji_rd.dat", "FONT/unkno_rd.dat"};
constexpr std::array<const char*, 3> VALID_FONT_SIR0_FILES = {"FONT/kanji.dat", "FONT/kanji_b.dat",
                                                              "FONT/unknown.dat"};
constexpr std::array<const char*, 3> VALID_BANNER_FONT_FILES = {"FONT/banner.bin", "FONT/banner_c.bin",
                                                                "FONT/banner_s.bin"};
constexpr std::array<const char*, 2> VALID_GRAPHIC_FONT_FILES = {"FONT/staffont.dat", "FONT/markfont.dat"};

// The files of `all` that are in `valid`, sorted by bytes.
template <size_t N>
std::vector<std::string> misc_graphics_valid_files(const std::vector<std::string>& all,
                                                   const std::array<const char*, N>& valid) {
    std::vector<std::string> found;
    for (const auto& path : all) {
        // std::find compares each const char* in valid with the std::string path through
        // operator==, so matching is by content; a path listed twice in all would appear twice in
        // found.
        if (std::find(valid.begin(), valid.end(), path) != valid.end()) found.push_back(path);
    }
    // Sorting makes row order independent of the project's listing, e.g. {"FONT/unkno_rd.dat",
    // "FONT/kanji_rd.dat"} becomes kanji first.
    std::sort(found.begin(), found.end());
    return found;
}

bool misc_graphics_contains(const std::vector<std::string>& list, const std::string& path) {
    return std::find(list.begin(), list.end(), path) != list.end();
}

// Each view is built once on first use and lives until program exit, which matters because add_row
// stores its address in the row.
const ViewClass& chr_page_view() {
    static const ViewClass view = ViewClass::page<LxMiscGraphicsChrPage, MiscGraphicsModule>();
    return view;
}
const ViewClass& w16_page_view() {
    static const ViewClass view = ViewClass::page<LxMiscGraphicsW16Page, MiscGraphicsModule>();
    return view;
}
const ViewClass& font_page_view() {
    static const ViewClass view = ViewClass::page<LxMiscGraphicsFontPage, MiscGraphicsModule>();
    return view;
}
const ViewClass& graphic_font_page_view() {
    static const ViewClass view = ViewClass::page<LxMiscGraphicsGraphicFontPage, MiscGraphicsModule>();
    return view;
}
const ViewClass& wte_page_view() {
    static const ViewClass view = ViewClass::page<LxMiscGraphicsWteWtuPage, MiscGraphicsModule>();
    return view;
}
const ViewClass& zmappat_page_view() {
    static const ViewClass view = ViewClass::page<LxMiscGraphicsZMappaTPage, MiscGraphicsModule>();
    return view;
}
const ViewClass& cart_removed_page_view() {
    static const ViewClass view = ViewClass::page<LxMiscGraphicsCartRemovedPage, MiscGraphicsModule>();
    return view;
}

}  // namespace

// Only the constructor fills these lists here, so they reflect the project's files at the time the
// module is built.
MiscGraphicsModule::MiscGraphicsModule(RomProject& rom_project) : AbstractModule(rom_project) {
    list_of_w16s = project.get_files_with_ext(W16_FILE_EXT);
    list_of_wtes = project.get_files_with_ext(WTE_FILE_EXT);
    list_of_wtus = project.get_files_with_ext(WTU_FILE_EXT);
    // The .dat listing is fetched once and filtered three ways against the fixed path lists.
    const auto dats = project.get_files_with_ext(DAT_FILE_EXT);
    list_of_font_dats = misc_graphics_valid_files(dats, VALID_FONT_DAT_FILES);
    list_of_font_sir0s = misc_graphics_valid_files(dats, VALID_FONT_SIR0_FILES);
    list_of_graphic_fonts = misc_graphics_valid_files(dats, VALID_GRAPHIC_FONT_FILES);
    list_of_bins = project.get_files_with_ext(BIN_FILE_EXT);
    list_of_pals = project.get_files_with_ext(PAL_FILE_EXT);
    list_of_chrs = project.get_files_with_ext(CHR_FILE_EXT);
    // Banner fonts are .bin files; list_of_bins is also what add_font_rows and
    // mark_font_as_modified search to tell whether a banner palette exists.
    list_of_banner_fonts = misc_graphics_valid_files(list_of_bins, VALID_BANNER_FONT_FILES);
}

MiscGraphicsModule::~MiscGraphicsModule() = default;

const ModuleClass& MiscGraphicsModule::module_class() const {
    return ModuleClass::of<MiscGraphicsModule>();
}

void MiscGraphicsModule::load_tree_items(ItemTree& tree) {
    item_tree = &tree;
    // Everything tied to a tree is cleared first, so loading again on a new tree leaves no refs
    // into the old one.
    rows_by_path.clear();
    rows_by_member.clear();
    dungeon_bin_wte_names.clear();
    dungeon_bin_wtu_names.clear();
    dungeon_bin_zmappat_names.clear();
    // Without dungeon.bin the three member lists stay empty, so no member rows are added below.
    if (project.file_exists(DUNGEON_BIN_PATH)) {
        lanternox_files::HandlerOptions options;
        options.static_data = project.load_rom_data();
        dungeon_bin_context =
            project.open_file_in_rom(DUNGEON_BIN_PATH, lanternox_files::FileType::DUNGEON_BIN, THREADSAFE, options);
        // The entered handle lives only to the end of this block, while the member names are read.
        auto entered = dungeon_bin_context->enter();
        dungeon_bin_wte_names = entered->get_files_with_ext(WTE_FILE_EXT);
        dungeon_bin_wtu_names = entered->get_files_with_ext(WTU_FILE_EXT);
        dungeon_bin_zmappat_names = entered->get_files_with_ext(ZMAPPAT_FILE_EXT);
    }

    const ItemTreeEntryRef root =
        tree.add_entry(nullptr, {
                                    .icon = MISC_GRAPHICS_ICON,
                                    .name = _("Misc. Graphics"),
                                    .module = this,
                                    .view_class = &LxStatusPage::view_class(),
                                    .item_data = ItemData(std::make_shared<LxStatusPageData>(
                                        "lanternox-illust-misc_graphics", _("Misc. Graphics"),
                                        _("This section lets you edit miscellaneous graphics."))),
                                });
    // Every row hangs under root with the module's icon; tree and root are captured by reference,
    // so the lambda must not outlive this call.
    auto add_row = [&](const std::string& label, const ViewClass& view, ItemData item_data) {
        return tree.add_entry(root, {
                                        .icon = MISC_GRAPHICS_ICON,
                                        .name = label,
                                        .module = this,
                                        .view_class = &view,
                                        .item_data = std::move(item_data),
                                    });
    };
    // CHR rows come in the project's listing order and are keyed by path, the key
    // mark_chr_as_modified uses.
    for (const auto& path : list_of_chrs) rows_by_path.insert_or_assign(path, add_row(path, chr_page_view(), path));

    // W16 and texture rows together, in byte order of their paths (".w16" before ".wte").
    std::vector<std::pair<std::string, int64_t>> graphics;  // path, W16 index or -1 for a texture
    // W16 rows carry their index into list_of_w16s as item data, not the path; get_w16 and
    // mark_w16_as_modified turn it back into a path.
    for (size_t i = 0; i < list_of_w16s.size(); ++i) graphics.emplace_back(list_of_w16s[i], static_cast<int64_t>(i));
    for (const auto& path : list_of_wtes) graphics.emplace_back(path, -1);
    std::stable_sort(graphics.begin(), graphics.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [path, index] : graphics) {
        // A non-negative index marks a W16 entry; textures were pushed with -1.
        if (index >= 0) {
            rows_by_path.insert_or_assign(path, add_row(path, w16_page_view(), index));
            continue;
        }
        std::optional<std::string> wtu;
        if (path.size() >= 3) {
            // Dropping the last three characters keeps the dot, so "MAP/a.wte" pairs with
            // "MAP/a.wtu" only if that exact path is in list_of_wtus; a path under three
            // characters gets no WTU.
            std::string candidate = path.substr(0, path.size() - 3) + WTU_FILE_EXT;
            if (misc_graphics_contains(list_of_wtus, candidate)) wtu = std::move(candidate);
        }
        rows_by_path.insert_or_assign(path,
                                      add_row(path, wte_page_view(), std::make_shared<WteOpenDescription>(path, wtu)));
    }
    // Font rows are keyed in rows_by_path by their row name, the key mark_font_as_modified passes
    // to mark_row; two rows with the same name would leave only the later ref, since
    // insert_or_assign replaces.
    add_font_rows([&](const std::string& label, const ViewClass& view, ItemData item_data) {
        rows_by_path.insert_or_assign(label, add_row(label, view, std::move(item_data)));
    });

    // Member rows are labelled with a "dungeon.bin:" prefix but keyed by the bare member name in
    // rows_by_member, which is what mark_member_row looks up.
    for (const auto& name : dungeon_bin_wte_names) {
        std::optional<std::string> wtu;
        if (name.size() >= 3) {
            std::string candidate = name.substr(0, name.size() - 3) + WTU_FILE_EXT;
            if (misc_graphics_contains(dungeon_bin_wtu_names, candidate)) wtu = std::move(candidate);
        }
        rows_by_member.insert_or_assign(name, add_row(std::string("dungeon.bin:") + name, wte_page_view(),
                                                      std::make_shared<WteOpenDescription>(name, wtu, true)));
    }
    for (const auto& name : dungeon_bin_zmappat_names) {
        rows_by_member.insert_or_assign(name, add_row(std::string("dungeon.bin:") + name, zmappat_page_view(), name));
    }

    // The cartridge-removed row comes last, keyed by CART_REMOVED_NAME so set_cart_removed_data
    // can mark it.
    rows_by_path.insert_or_assign(CART_REMOVED_NAME, add_row(CART_REMOVED_NAME, cart_removed_page_view(),
                                                             CART_REMOVED_NAME));
}

// Rows are added in this order: FONT_DAT, FONT_SIR0, banner fonts, then graphic fonts.
void MiscGraphicsModule::add_font_rows(
    const std::function<void(const std::string&, const ViewClass&, ItemData)>& add_row) {
    using lanternox_files::FontType;
    auto add_font = [&](const ViewClass& view, std::shared_ptr<FontOpenDescription> description) {
        const std::string name = description->get_row_name();
        add_row(name, view, ItemData(std::move(description)));
    };
    for (const auto& path : list_of_font_dats) {
        add_font(font_page_view(), std::make_shared<FontOpenDescription>(path, std::nullopt, FontType::FONT_DAT));
    }
    for (const auto& path : list_of_font_sir0s) {
        add_font(font_page_view(), std::make_shared<FontOpenDescription>(path, std::nullopt, FontType::FONT_SIR0));
    }
    // One row for each palette that exists; the pairs without one share a single row, placed
    // where the first of them comes.
    for (const auto& path : list_of_banner_fonts) {
        // Reset for each banner font, this flag limits each font to at most one row without a
        // palette.
        bool row_without_palette = false;
        // E.g. "FONT/banner.bin" with b_pal.bin listed and b_pal2.bin missing gets a b_pal.bin row
        // and one palette-less row; with both missing it gets one palette-less row;
        // "FONT/banner_s.bin" has a null pal and gets only the palette-less row.
        for (const auto& assoc : FONT_PAL_ASSOC) {
            if (path != assoc.font) continue;
            if (assoc.pal && misc_graphics_contains(list_of_bins, assoc.pal)) {
                add_font(font_page_view(),
                         std::make_shared<FontOpenDescription>(path, assoc.pal, FontType::BANNER_FONT));
            } else if (!row_without_palette) {
                row_without_palette = true;
                add_font(font_page_view(),
                         std::make_shared<FontOpenDescription>(path, std::nullopt, FontType::BANNER_FONT));
            }
        }
    }
    for (const auto& path : list_of_graphic_fonts) {
        std::optional<std::string> pal;
        if (path.size() >= 3) {
            // "FONT/staffont.dat" becomes "FONT/staffont.pal"; the palette is attached only if
            // that path is in list_of_pals.
            std::string candidate = path.substr(0, path.size() - 3) + PAL_FILE_EXT;
            if (misc_graphics_contains(list_of_pals, candidate)) pal = std::move(candidate);
        }
        add_font(graphic_font_page_view(), std::make_shared<FontOpenDescription>(path, pal, FontType::GRAPHIC_FONT));
    }
}

// Each call opens the font through the project, and a banner font is given its palette afresh at
// each call.
std::shared_ptr<lanternox_files::AbstractFont> MiscGraphicsModule::get_font(const FontOpenDescription& description) {
    using lanternox_files::FontType;
    switch (description.font_type) {
        case FontType::FONT_DAT:
            return project.open_file_in_rom(description.font_filename, lanternox_files::FileType::FONT_DAT);
        case FontType::FONT_SIR0:
            return project.open_file_in_rom(description.font_filename, lanternox_files::FileType::FONT_SIR0);
        case FontType::BANNER_FONT: {
            auto font = project.open_file_in_rom(description.font_filename, lanternox_files::FileType::BANNER_FONT);
            if (description.pal_filename) {
                font->set_palette(project.open_file_in_rom(*description.pal_filename, lanternox_files::FileType::PAL));
            }
            return font;
        }
        // Graphic fonts have their own type and come from get_graphic_font; they and any kind not
        // listed in the switch fall through to null.
        case FontType::GRAPHIC_FONT: break;
    }
    return nullptr;
}

std::shared_ptr<lanternox_files::GraphicFont> MiscGraphicsModule::get_graphic_font(
    const FontOpenDescription& description) {
    if (description.font_type != lanternox_files::FontType::GRAPHIC_FONT) return nullptr;
    auto font = project.open_file_in_rom(description.font_filename, lanternox_files::FileType::GRAPHIC_FONT);
    if (description.pal_filename)
        font->set_palette(project.open_file_in_rom(*description.pal_filename, lanternox_files::FileType::PAL));
    return font;
}

void MiscGraphicsModule::mark_font_as_modified(const FontOpenDescription& description) {
    project.mark_as_modified(description.font_filename);
    if (description.pal_filename) project.mark_as_modified(*description.pal_filename);
    mark_row(description.get_row_name());
    // Other rows of the same banner font with an existing palette are marked as well, since they
    // show the same font file; e.g. editing banner.bin through its b_pal.bin row also marks its
    // b_pal2.bin row when that palette is listed.
    for (const auto& assoc : FONT_PAL_ASSOC) {
        if (description.font_filename == assoc.font && assoc.pal && misc_graphics_contains(list_of_bins, assoc.pal)) {
            mark_row(FontOpenDescription(assoc.font, assoc.pal, description.font_type).get_row_name());
        }
    }
}

std::shared_ptr<lanternox_files::W16> MiscGraphicsModule::get_w16(int64_t index) {
    // The negative check comes first, so the cast to uint64_t only ever sees a value of zero or
    // more.
    if (index < 0 || static_cast<uint64_t>(index) >= list_of_w16s.size()) {
        throw std::out_of_range("No W16 file has the index " + std::to_string(index) + ".");
    }
    return project.open_file_in_rom(list_of_w16s[static_cast<size_t>(index)], lanternox_files::FileType::W16);
}

std::optional<std::string> MiscGraphicsModule::same_stem_pal(const std::string& chr_path) const {
    // Four characters are dropped whatever they are, so "GRAPH/x.chr" becomes "GRAPH/x.pal"; paths
    // under four characters have no palette.
    if (chr_path.size() < 4) return std::nullopt;
    std::string pal = chr_path.substr(0, chr_path.size() - 4) + ".pal";
    if (!misc_graphics_contains(list_of_pals, pal)) return std::nullopt;
    return pal;
}

std::shared_ptr<lanternox_files::Chr> MiscGraphicsModule::get_chr(const std::string& path) {
    auto chr = project.open_file_in_rom(path, lanternox_files::FileType::CHR);
    if (const auto pal = same_stem_pal(path)) {
        chr->set_palette(project.open_file_in_rom(*pal, lanternox_files::FileType::PAL));
    }
    return chr;
}

// Decoded anew from the current ARM9 on every call; nothing is cached in the module.
lximage::Image MiscGraphicsModule::get_cart_removed_data() {
    return lanternox_files::HardcodedCartRemoved::get_cart_removed_data(project.get_binary(BinaryName::ARM9),
                                                                        *project.load_rom_data());
}

void MiscGraphicsModule::set_cart_removed_data(const lximage::Image& image) {
    auto static_data = project.load_rom_data();
    // static_data is loaded before the callback and captured by reference for it. If
    // set_cart_removed_data throws inside the callback, the exception passes through and mark_row
    // below is skipped.
    project.modify_binary(BinaryName::ARM9, [&](std::vector<uint8_t>& arm9) {
        lanternox_files::HardcodedCartRemoved::set_cart_removed_data(image, arm9, *static_data);
    });
    mark_row(CART_REMOVED_NAME);
}

std::shared_ptr<lanternox_files::Wte> MiscGraphicsModule::get_wte(const std::string& path) {
    return project.open_file_in_rom(path, lanternox_files::FileType::WTE);
}

std::shared_ptr<lanternox_files::Wtu> MiscGraphicsModule::get_wtu(const std::string& path) {
    return project.open_file_in_rom(path, lanternox_files::FileType::WTU);
}

ModelContext<lanternox_files::DungeonBinPack>& MiscGraphicsModule::container() {
    // dungeon_bin_context is set only by load_tree_items when the ROM had dungeon.bin, so any
    // member access before that throws here.
    if (!dungeon_bin_context) throw lanternox_files::Error("The ROM has no DUNGEON/dungeon.bin.");
    return *dungeon_bin_context;
}

std::shared_ptr<lanternox_files::Model> MiscGraphicsModule::get_dungeon_bin_file(const std::string& name) {
    auto entered = container().enter();
    return entered->get(name);
}

void MiscGraphicsModule::mark_wte_as_modified(const WteOpenDescription& description,
                                              std::shared_ptr<lanternox_files::Wte> wte,
                                              std::shared_ptr<lanternox_files::Wtu> wtu) {
    // The inner block ends the entered handle before the container file and the row are marked.
    // The WTU member is replaced only when the description names one and a model is given.
    if (description.in_dungeon_bin) {
        {
            auto entered = container().enter();
            entered->set(description.wte_filename, std::move(wte));
            if (description.wtu_filename && wtu) entered->set(*description.wtu_filename, std::move(wtu));
        }
        project.mark_as_modified(DUNGEON_BIN_PATH);
        mark_member_row(description.wte_filename);
        return;
    }
    // On this path the passed models are not used; only the files and the row are marked.
    project.mark_as_modified(description.wte_filename);
    if (description.wtu_filename) project.mark_as_modified(*description.wtu_filename);
    mark_row(description.wte_filename);
}

void MiscGraphicsModule::mark_zmappat_as_modified(std::shared_ptr<lanternox_files::ZMappaT> model,
                                                  const std::string& name) {
    {
        // As in mark_wte_as_modified, the entered handle is released before the container and the
        // row are marked.
        auto entered = container().enter();
        entered->set(name, std::move(model));
    }
    project.mark_as_modified(DUNGEON_BIN_PATH);
    mark_member_row(name);
}

void MiscGraphicsModule::mark_member_row(const std::string& name) {
    const auto found = rows_by_member.find(name);
    // Nothing is marked before a tree is loaded, for an unknown name, or when the stored ref is no
    // longer valid.
    if (item_tree && found != rows_by_member.end() && found->second.valid()) {
        item_tree->mark_as_modified(found->second, RecursionType::UP);
    }
}

void MiscGraphicsModule::mark_row(const std::string& key) {
    const auto found = rows_by_path.find(key);
    // Keys are ROM paths, font row names or CART_REMOVED_NAME; a missing key or an invalid ref is
    // ignored.
    if (item_tree && found != rows_by_path.end() && found->second.valid()) {
        item_tree->mark_as_modified(found->second, RecursionType::UP);
    }
}

void MiscGraphicsModule::mark_w16_as_modified(int64_t index) {
    if (index < 0 || static_cast<uint64_t>(index) >= list_of_w16s.size()) {
        throw std::out_of_range("No W16 file has the index " + std::to_string(index) + ".");
    }
    // The index is turned into its path, which is both the project file and the row key.
    const std::string& path = list_of_w16s[static_cast<size_t>(index)];
    project.mark_as_modified(path);
    mark_row(path);
}

void MiscGraphicsModule::mark_chr_as_modified(const std::string& path) {
    project.mark_as_modified(path);
    if (const auto pal = same_stem_pal(path)) project.mark_as_modified(*pal);
    mark_row(path);
}

std::optional<std::string> MiscGraphicsModule::presence_list_entry(std::string_view field, int64_t index) const {
    // Only the "list_of_w16s" field is answered; another field or an index outside the list gives
    // nullopt instead of throwing as get_w16 does.
    if (field != "list_of_w16s" || index < 0 || static_cast<uint64_t>(index) >= list_of_w16s.size()) {
        return std::nullopt;
    }
    return list_of_w16s[static_cast<size_t>(index)];
}

}  // namespace lanternox::misc_graphics
