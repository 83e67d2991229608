/*
 * Provides the sprite editing of a ROM project. Object sprites are the WAN files in `GROUND_DIR`:
 * they are listed once, cached, shown in the item tree, and read or saved only by listed name.
 * Monster sprites live at one index in three pack files (monster, ground, attack), reached through
 * thread-safe pack contexts. Monster and attack entries are compressed as `COMMON_AT`; ground
 * entries are stored as is. `load_tree_items` stores the tree and root entry that `add_wan` and
 * `save_object_sprite` later use to update the tree. Imports and exports go through the gfxcrunch
 * module when it is available, and through plain WAN files otherwise.
 */
#include "lanternox/module/sprite/module.h"

#include <gdkmm/pixbuf.h>
#include <gtk/gtk.h>
#include <gtkmm/filechooser.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "base/atomic_file.h"
#include "base/error.h"
#include "base/read_file.h"
#include "image/image.h"
#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/types/recursion_type.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/sprites/sprite_provider.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/ui/choose_path.h"
#include "lanternox/core/ui/lanternox_message_dialog.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/gfxcrunch/module.h"
#include "lanternox/module/sprite/widget/monster_sprite_page.h"
#include "lanternox/module/sprite/widget/object_main_page.h"
#include "lanternox/module/sprite/widget/object_page.h"
#include "lanternox_files/bin_pack/bin_pack_handler.h"
#include "lanternox_files/common_at/common_at.h"
#include "lanternox_files/common_at/common_at_handler.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/core/paths.h"
#include "lanternox_files/sprconf/sprconf_handler.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/wan/static_wan.h"
#include "lanternox_files/wan/wan_chara_handler.h"
#include "lanternox_files/wan/wan_handler.h"

namespace lanternox::sprite {

using lanternox_files::_;
namespace fs = std::filesystem;

namespace {

constexpr const char* OBJECT_ICON = "lanternox-e-object-symbolic";

// Built on first use and kept, so every tree entry points at the same view object.
const ViewClass& object_main_view() {
    static const ViewClass view = ViewClass::page<LxSpriteObjectMainPage, SpriteModule>();
    return view;
}

const ViewClass& object_view() {
    static const ViewClass view = ViewClass::page<LxSpriteObjectPage, SpriteModule>();
    return view;
}

std::shared_ptr<spdlog::logger> sprite_logger() {
    return get_logger("lanternox.module.sprite");
}

// Failures are only logged, never raised, so a missing browser does not interrupt the caller. With
// no main window the URI is shown without a parent.
void open_web_page(const char* url) {
    GError* failure = nullptr;
    Gtk::Window* parent = main_window_or_null();
    if (!gtk_show_uri_on_window(parent ? parent->gobj() : nullptr, url, GDK_CURRENT_TIME, &failure)) {
        // `failure` can still be null when the call fails, hence the fallback text;
        // `g_clear_error` frees it and resets it to null.
        sprite_logger()->warn("Could not open {}: {}", url, failure ? failure->message : "unknown error");
        g_clear_error(&failure);
    }
}

// Passed to `choose_path` as a filter hook, so the save dialog offers `*.wan` files.
void add_wan_filter(Gtk::FileChooser& chooser) {
    auto filter = Gtk::FileFilter::create();
    filter->set_name(_("WAN sprite (*.wan)"));
    filter->add_pattern("*.wan");
    chooser.add_filter(filter);
}

// Decodes PNG files with `lximage` and other formats through `GdkPixbuf`, producing an RGBA image
// either way. Read or decode errors propagate to the caller.
lximage::Image read_image_file(const fs::path& path) {
    const std::vector<uint8_t> bytes = lxbase::read_file(path);
    static constexpr uint8_t PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() >= sizeof PNG_SIGNATURE && std::equal(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE),
                                                           bytes.begin())) {
        // The file is taken as PNG only when it is at least as long as `PNG_SIGNATURE` and starts
        // with exactly those bytes.
        return lximage::Image::read_png(bytes);
    }
    // Other formats through the toolkit's loaders; a file they cannot read is no image.
    Glib::RefPtr<Gdk::Pixbuf> pixbuf;
    try {
        pixbuf = Gdk::Pixbuf::create_from_file(path.string())->apply_embedded_orientation();
    } catch (const Glib::Error& error) {
        // Loader errors become `lxbase::FormatError`, so callers catch one error type for every
        // image path.
        throw lxbase::FormatError("image", error.what());
    }
    // Adds an alpha channel with no colour made transparent, so every pixel has the 4 bytes the
    // row copy below expects.
    if (!pixbuf->get_has_alpha()) pixbuf = pixbuf->add_alpha(false, 0, 0, 0);
    lximage::Image image = lximage::Image::new_rgba(pixbuf->get_width(), pixbuf->get_height());
    const uint8_t* pixels = pixbuf->get_pixels();
    auto out = image.data();
    // Pixbuf rows can be padded to `rowstride`, so each row is copied separately into the packed
    // image. For example, with width 10 and rowstride 44, row y copies 40 bytes from offset y*44
    // to offset y*40.
    for (int y = 0; y < pixbuf->get_height(); ++y) {
        std::copy_n(pixels + size_t(y) * size_t(pixbuf->get_rowstride()), size_t(pixbuf->get_width()) * 4,
                    out.begin() + ptrdiff_t(size_t(y) * size_t(pixbuf->get_width()) * 4));
    }
    return image;
}

}  // namespace

SpriteModule::SpriteModule(RomProject& rom_project) : AbstractModule(rom_project) {}

SpriteModule::~SpriteModule() = default;

const ModuleClass& SpriteModule::module_class() const {
    return ModuleClass::of<SpriteModule>();
}

// --- Tree and object sprites ------------------------------------------------------------------

const std::vector<std::string>& SpriteModule::list_of_obj_sprites() const {
    // Filled from the project on the first call and kept afterwards. Later additions reach it only
    // through `add_wan`.
    if (!obj_sprites) obj_sprites = project.get_files_with_ext(WAN_FILE_EXT, GROUND_DIR);
    return *obj_sprites;
}

// Keeps `tree` for later updates. Clearing `object_entries` first means a reload holds no entries
// from an earlier tree. The root carries item data 0; each child carries its file name.
void SpriteModule::load_tree_items(ItemTree& tree) {
    item_tree = &tree;
    object_entries.clear();
    root = tree.add_entry(nullptr, {
                                       .icon = OBJECT_ICON,
                                       .name = _("Object Sprites"),
                                       .module = this,
                                       .view_class = &object_main_view(),
                                       .item_data = 0,
                                   });
    for (const auto& name : list_of_obj_sprites()) {
        // `insert_or_assign` keeps one entry per name; a repeated name ends up mapped to its last
        // tree entry.
        object_entries.insert_or_assign(name, tree.add_entry(*root, {
                                                                        .icon = OBJECT_ICON,
                                                                        .name = name,
                                                                        .module = this,
                                                                        .view_class = &object_view(),
                                                                        .item_data = name,
                                                                    }));
    }
}

// Records a new object sprite name and, once the tree is loaded, adds its entry under the root.
void SpriteModule::add_wan(const std::string& obj_name) {
    // Fills the cache first, so the name is appended to the listed names rather than pushed into
    // an empty cache.
    list_of_obj_sprites();
    obj_sprites->push_back(obj_name);
    // Before `load_tree_items` there is no tree to update; the name is still recorded in the list.
    if (item_tree == nullptr || !root) return;
    object_entries.insert_or_assign(obj_name, item_tree->add_entry(*root, {
                                                                              .icon = OBJECT_ICON,
                                                                              .name = obj_name,
                                                                              .module = this,
                                                                              .view_class = &object_view(),
                                                                              .item_data = obj_name,
                                                                          }));
}

// Only names in the cached list are accepted; any other name throws `std::logic_error` before a
// file is opened or written.
void SpriteModule::check_object_name(const std::string& filename) const {
    const auto& names = list_of_obj_sprites();
    if (std::find(names.begin(), names.end(), filename) == names.end()) {
        throw std::logic_error("Not an object sprite: " + filename);
    }
}

std::vector<uint8_t> SpriteModule::get_object_sprite_raw(const std::string& filename) const {
    check_object_name(filename);
    return project.open_file_manually(std::string(GROUND_DIR) + "/" + filename);
}

// The file is written first; the tree entry is marked modified only while the tree is loaded and
// the entry is still valid.
void SpriteModule::save_object_sprite(const std::string& filename, std::vector<uint8_t> data) {
    check_object_name(filename);
    project.save_file_manually(std::string(GROUND_DIR) + "/" + filename, std::move(data));
    auto entry = object_entries.find(filename);
    if (item_tree != nullptr && entry != object_entries.end() && entry->second.valid()) {
        item_tree->mark_as_modified(entry->second, RecursionType::UP);
    }
}

std::shared_ptr<SpriteProvider> SpriteModule::get_sprite_provider() const {
    return project.get_sprite_provider();
}

// --- Monster sprites ----------------------------------------------------------------------------

std::shared_ptr<PackContext> SpriteModule::pack_ctx(const char* path) {
    // Opens the pack as a `BIN_PACK` context with `THREADSAFE`. Callers reach its contents only
    // through the handle from `enter()`, kept within their own scope.
    return project.open_file_in_rom(path, lanternox_files::FileType::BIN_PACK, THREADSAFE);
}

std::shared_ptr<PackContext> SpriteModule::get_monster_bin_ctx() {
    return pack_ctx(lanternox_files::MONSTER_BIN);
}

std::shared_ptr<PackContext> SpriteModule::get_ground_bin_ctx() {
    return pack_ctx(GROUND_BIN);
}

std::shared_ptr<PackContext> SpriteModule::get_attack_bin_ctx() {
    return pack_ctx(ATTACK_BIN);
}

namespace {

// Entries of the monster and attack packs are `COMMON_AT` containers; the stored bytes are parsed
// and then decompressed.
std::vector<uint8_t> unpack(const std::vector<uint8_t>& stored) {
    return lanternox_files::FileType::COMMON_AT.deserialize(stored)->decompress();
}

// For example, id -1 becomes `SIZE_MAX`, and id 5 becomes index 5.
size_t pack_index(int64_t id) {
    // Negative ids reach the pack as an index past any end, which it refuses.
    return id < 0 ? SIZE_MAX : static_cast<size_t>(id);
}

}  // namespace

// The `RawSprite` tag selects this overload, which returns the decompressed bytes without parsing
// them.
std::vector<uint8_t> SpriteModule::get_monster_monster_sprite_chara(int64_t id, RawSprite) {
    auto ctx = get_monster_bin_ctx();
    auto pack = ctx->enter();
    return unpack(pack->get(pack_index(id)));
}

// Ground entries are stored uncompressed, so they are returned as read.
std::vector<uint8_t> SpriteModule::get_monster_ground_sprite_chara(int64_t id, RawSprite) {
    auto ctx = get_ground_bin_ctx();
    auto pack = ctx->enter();
    return pack->get(pack_index(id));
}

std::vector<uint8_t> SpriteModule::get_monster_attack_sprite_chara(int64_t id, RawSprite) {
    auto ctx = get_attack_bin_ctx();
    auto pack = ctx->enter();
    return unpack(pack->get(pack_index(id)));
}

// Same sprite as the raw overload, parsed as a character WAN.
std::shared_ptr<lanternox_files::WanFile> SpriteModule::get_monster_monster_sprite_chara(int64_t id) {
    return lanternox_files::FileType::WAN_CHARA.deserialize(get_monster_monster_sprite_chara(id, RAW));
}

std::shared_ptr<lanternox_files::WanFile> SpriteModule::get_monster_ground_sprite_chara(int64_t id) {
    return lanternox_files::FileType::WAN_CHARA.deserialize(get_monster_ground_sprite_chara(id, RAW));
}

std::shared_ptr<lanternox_files::WanFile> SpriteModule::get_monster_attack_sprite_chara(int64_t id) {
    return lanternox_files::FileType::WAN_CHARA.deserialize(get_monster_attack_sprite_chara(id, RAW));
}

std::unique_ptr<Gtk::Widget> SpriteModule::get_monster_sprite_editor(int64_t sprite_id,
                                                                     SpriteModifiedCallback modified_callback,
                                                                     AssignSpriteIdCallback assign_new_sprite_id_cb,
                                                                     GetShadowSizeCallback get_shadow_size_cb,
                                                                     SetShadowSizeCallback set_shadow_size_cb) {
    // An unsupported id gets a plain label in place of the editor, so callers always receive a
    // widget.
    if (!is_idx_supported(sprite_id)) return std::make_unique<Gtk::Label>(_("Invalid Sprite ID."));
    return std::unique_ptr<Gtk::Widget>(LxSpriteMonsterSpritePage::create(
        *this, sprite_id, {std::move(modified_callback), std::move(assign_new_sprite_id_cb),
                           std::move(get_shadow_size_cb), std::move(set_shadow_size_cb)}));
}

// Returns the common entry count of the three monster packs. If their sizes differ, the shorter
// packs are first padded with empty entries.
int64_t SpriteModule::get_monster_sprite_count() {
    auto monster_ctx = get_monster_bin_ctx();
    auto attack_ctx = get_attack_bin_ctx();
    auto ground_ctx = get_ground_bin_ctx();
    // Always taken in this order, and held together.
    auto monster = monster_ctx->enter();
    auto attack = attack_ctx->enter();
    auto ground = ground_ctx->enter();
    const size_t lengths[] = {monster->size(), attack->size(), ground->size()};
    // The common case: all three lengths agree, and nothing is written.
    if (lengths[0] == lengths[1] && lengths[1] == lengths[2]) return static_cast<int64_t>(lengths[0]);

    display_error(nullptr,
                  _("Error with sprite files: They don't have the same length. This will be corrected by adding "
                    "empty sprites. You should re-import the last imported sprite."),
                  {.should_report = false});
    // Each `save_prepared` call with the id equal to the current size appends one entry. For
    // example, lengths 600, 598 and 600 give max 600, and attack gets empty entries at 598 and
    // 599.
    const size_t max = *std::max_element(std::begin(lengths), std::end(lengths));
    while (monster->size() < max) save_prepared(lanternox_files::MONSTER_BIN, int64_t(monster->size()), {});
    while (attack->size() < max) save_prepared(ATTACK_BIN, int64_t(attack->size()), {});
    while (ground->size() < max) save_prepared(GROUND_BIN, int64_t(ground->size()), {});
    return static_cast<int64_t>(max);
}

// With `compress` false, the bytes are returned unchanged as a copy.
std::vector<uint8_t> SpriteModule::prepare_monster_sprite(const std::vector<uint8_t>& data, bool compress) {
    if (!compress) return data;
    // The project's compressed-container format stands where the game keeps its own.
    return lanternox_files::FileType::COMMON_AT.serialize(lanternox_files::FileType::COMMON_AT.compress(data));
}

// Splits the WAN into ground, dungeon and attack parts and stores them at `id` in the ground,
// monster and attack packs, in that order.
void SpriteModule::save_monster_sprite(int64_t id, const lanternox_files::WanFile& wan) {
    // Every pack is checked and every part prepared before the first one is stored, so a refusal
    // or a failure changes nothing.
    for (const char* path : {GROUND_BIN, lanternox_files::MONSTER_BIN, ATTACK_BIN}) {
        auto ctx = pack_ctx(path);
        auto pack = ctx->enter();
        // Allowed ids run from 0 to `MAX_SPRITE_ID` and up to the pack's size, where equal to the
        // size means append. For a pack of 600 entries, id 600 passes and 601 is refused.
        if (id < 0 || id > MAX_SPRITE_ID || static_cast<size_t>(id) > pack->size()) {
            throw lanternox_files::UserValueError(
                _("The sprite ID currently configured for this Pokémon is invalid. Choose the option to add a new "
                  "sprite instead or correct the Pokémon's sprite ID."));
        }
    }
    // The dungeon part goes to `MONSTER_BIN` compressed, the ground part raw, matching how each
    // pack is read back.
    const lanternox_files::WanParts parts = lanternox_files::FileType::WAN_CHARA.split_wan(wan);
    const auto& chara = lanternox_files::FileType::WAN_CHARA;
    std::vector<uint8_t> ground = prepare_monster_sprite(chara.serialize(*parts.ground), false);
    std::vector<uint8_t> dungeon = prepare_monster_sprite(chara.serialize(*parts.dungeon), true);
    std::vector<uint8_t> attack = prepare_monster_sprite(chara.serialize(*parts.attack), true);
    save_monster_ground_sprite_prepared(id, std::move(ground));
    save_monster_monster_sprite_prepared(id, std::move(dungeon));
    save_monster_attack_sprite_prepared(id, std::move(attack));
}

// Parsed only so that bytes that are not a valid character WAN throw; the parsed result is
// discarded.
void SpriteModule::check_character_sprite(const std::vector<uint8_t>& bytes) {
    lanternox_files::FileType::WAN_CHARA.deserialize(bytes);
}

// Same check for object sprites, using the plain WAN format.
void SpriteModule::check_object_sprite(const std::vector<uint8_t>& bytes) {
    lanternox_files::FileType::WAN.deserialize(bytes);
}

void SpriteModule::save_monster_ground_sprite(int64_t id, const std::vector<uint8_t>& data) {
    save_monster_ground_sprite_prepared(id, prepare_monster_sprite(data, false));
}

void SpriteModule::save_monster_monster_sprite(int64_t id, const std::vector<uint8_t>& data) {
    save_monster_monster_sprite_prepared(id, prepare_monster_sprite(data, true));
}

void SpriteModule::save_monster_attack_sprite(int64_t id, const std::vector<uint8_t>& data) {
    save_monster_attack_sprite_prepared(id, prepare_monster_sprite(data, true));
}

void SpriteModule::save_monster_ground_sprite_prepared(int64_t id, std::vector<uint8_t> data) {
    save_prepared(GROUND_BIN, id, std::move(data));
}

void SpriteModule::save_monster_monster_sprite_prepared(int64_t id, std::vector<uint8_t> data) {
    save_prepared(lanternox_files::MONSTER_BIN, id, std::move(data));
}

void SpriteModule::save_monster_attack_sprite_prepared(int64_t id, std::vector<uint8_t> data) {
    save_prepared(ATTACK_BIN, id, std::move(data));
}

// Writes an already prepared entry. An id equal to the pack size appends; any other id replaces an
// entry. A negative id reaches `set` as `SIZE_MAX`.
void SpriteModule::save_prepared(const char* path, int64_t id, std::vector<uint8_t> data) {
    auto ctx = pack_ctx(path);
    {
        auto pack = ctx->enter();
        if (id >= 0 && static_cast<size_t>(id) == pack->size()) {
            pack->append(std::move(data));
        } else {
            pack->set(pack_index(id), std::move(data));
        }
    }
    // Marks the file as modified only after the pack handle's scope has closed.
    project.mark_as_modified(path);
}

// Writes the sprite into the sprconf file and marks that file modified. It also updates the loaded
// ROM data's `animation_names` entry keyed by the sprite's id, replacing any existing one.
void SpriteModule::update_sprconf(const lanternox_files::Pmd2Sprite& sprite) {
    auto sprconf = project.open_sprconf();
    lanternox_files::FileType::SPRCONF.update(*sprconf, sprite);
    project.mark_as_modified(lanternox_files::SPRCONF_FILENAME);
    project.load_rom_data()->animation_names.insert_or_assign(sprite.id, sprite);
}

// --- Routes -------------------------------------------------------------------------------------

gfxcrunch::GfxcrunchModule& SpriteModule::get_gfxcrunch() const {
    // A missing module, or one that is not a `GfxcrunchModule`, throws `std::logic_error`.
    auto module = std::dynamic_pointer_cast<gfxcrunch::GfxcrunchModule>(project.get_module("gfxcrunch"));
    if (!module) throw std::logic_error("The gfxcrunch module is not a GfxcrunchModule.");
    return *module;
}

// Returns `nullopt` when the user cancels or the import fails; failures are shown to the user, not
// thrown.
std::optional<std::vector<uint8_t>> SpriteModule::import_a_sprite() {
    if (get_gfxcrunch().is_available()) return import_sprite_gfxcrunch();
    return import_sprite_wan();
}

void SpriteModule::export_a_sprite(const std::vector<uint8_t>& sprite) {
    if (get_gfxcrunch().is_available()) {
        export_sprite_gfxcrunch(sprite);
    } else {
        export_sprite_wan(sprite);
    }
}

std::vector<uint8_t> SpriteModule::read_wan_file(const fs::path& chosen) {
    return lxbase::read_file(chosen);
}

fs::path SpriteModule::write_wan_file(const fs::path& chosen, const std::vector<uint8_t>& sprite) {
    // Adds `WAN_FILE_EXT` when the chosen name lacks it and returns the path actually written.
    const fs::path target = lanternox_files::add_extension_if_missing(chosen.string(), WAN_FILE_EXT);
    lxbase::write_file_atomically(target, sprite);
    return target;
}

std::optional<std::vector<uint8_t>> SpriteModule::import_sprite_wan() {
    const auto chosen = choose_path({.title = _("Import WAN sprite..."), .parent = main_window_or_null()});
    if (!chosen) return std::nullopt;
    try {
        return read_wan_file(*chosen);
    } catch (...) {
        display_failure(std::current_exception(), _("Error importing the sprite."));
        return std::nullopt;
    }
}

void SpriteModule::export_sprite_wan(const std::vector<uint8_t>& sprite) {
    const auto chosen = choose_path({.title = _("Export WAN sprite..."),
                                     .action = ChooseAction::SAVE,
                                     .filters = {add_wan_filter},
                                     .parent = main_window_or_null()});
    if (!chosen) return;
    try {
        write_wan_file(*chosen, sprite);
    } catch (...) {
        display_failure(std::current_exception(), _("Error exporting the sprite."));
    }
}

// The info dialog is scoped, so it is destroyed before the folder chooser opens.
std::optional<std::vector<uint8_t>> SpriteModule::import_sprite_gfxcrunch() {
    {
        LanternoxMessageDialog info(main_window_or_null(), Gtk::DIALOG_MODAL, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK,
                                    _("To import select the directory of the sprite export. If it is still zipped, "
                                      "unzip it first."));
        info.run();
    }
    const auto chosen = choose_path({.title = _("Import gfxcrunch sprite..."),
                                     .action = ChooseAction::SELECT_FOLDER,
                                     .parent = main_window_or_null()});
    if (!chosen) return std::nullopt;
    try {
        // gfxcrunch reads the chosen directory of an earlier export and returns the sprite bytes.
        return get_gfxcrunch().import_sprite(*chosen);
    } catch (...) {
        display_failure(std::current_exception(), _("Error importing the sprite."));
        return std::nullopt;
    }
}

// Lets the user pick a folder and hands the sprite bytes to gfxcrunch to write there. Failures are
// shown rather than thrown.
void SpriteModule::export_sprite_gfxcrunch(const std::vector<uint8_t>& sprite) {
    const auto chosen = choose_path({.title = "Export gfxcrunch sprite...",
                                     .action = ChooseAction::SELECT_FOLDER,
                                     .parent = main_window_or_null(),
                                     .accept_label = _("_Save")});
    if (!chosen) return;
    try {
        get_gfxcrunch().export_sprite(sprite, *chosen);
    } catch (...) {
        display_failure(std::current_exception(), _("Error exporting the sprite."));
    }
}

// Reads the image (PNG or any pixbuf format) and encodes it as a static object WAN.
std::vector<uint8_t> SpriteModule::image_file_to_static_wan(const fs::path& chosen) {
    return lanternox_files::encode_image_to_static_wan_file(read_image_file(chosen));
}

std::optional<std::vector<uint8_t>> SpriteModule::import_an_image() {
    const auto chosen = choose_path({.title = _("Import image file..."), .parent = main_window_or_null()});
    if (!chosen) return std::nullopt;
    try {
        return image_file_to_static_wan(*chosen);
    } catch (...) {
        display_failure(std::current_exception(), _("Error importing image to object."));
    }
    // Reached after a cancel or a shown failure.
    return std::nullopt;
}

// Opening the page may fail silently apart from a logged warning.
void SpriteModule::open_spritebot_explanation() {
    open_web_page(SPRITE_SHEET_EXPLANATION_URL);
}

void SpriteModule::open_gfxcrunch_page() {
    get_gfxcrunch().open_gfxcrunch_page();
}

}  // namespace lanternox::sprite
