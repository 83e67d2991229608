#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/project/model_context.h"
#include "lanternox_files/bin_pack/bin_pack.h"

namespace lanternox_files {
struct Pmd2Sprite;
class WanFile;
}  // namespace lanternox_files

namespace Gtk {
class Widget;
}

namespace lanternox {
class SpriteProvider;
namespace gfxcrunch {
class GfxcrunchModule;
}
}  // namespace lanternox

namespace lanternox::sprite {

inline constexpr const char* GROUND_DIR = "GROUND";
inline constexpr const char* WAN_FILE_EXT = "wan";
inline constexpr const char* GROUND_BIN = lanternox_files::M_GROUND_BIN;
inline constexpr const char* ATTACK_BIN = lanternox_files::M_ATTACK_BIN;

using PackContext = ModelContext<lanternox_files::BinPack>;

// The highest sprite id a monster can name: its sprite index is a signed 16-bit number.
inline constexpr int64_t MAX_SPRITE_ID = INT16_MAX;

// Asks the monster sprite getters for the WAN bytes instead of the model.
struct RawSprite {};
inline constexpr RawSprite RAW{};

// What the monster sprite page reports to the monster whose sprite it shows.
using SpriteModifiedCallback = std::function<void()>;
using AssignSpriteIdCallback = std::function<void(int64_t)>;
using GetShadowSizeCallback = std::function<int()>;
using SetShadowSizeCallback = std::function<void(int)>;

// The game's sprites: the object sprites of the ROM folder GROUND (one tree entry each under
// "Object Sprites") and the three monster sprite packs (dungeon, ground, attack), kept at equal
// length, with the sprite configuration that names their animations. Offers the routes by which
// pages exchange sprites with files: WAN files, the external converter's folders, and images.
class SpriteModule : public AbstractModule {
public:
    static const char* name() { return "sprite"; }
    static const char* class_name() { return "SpriteModule"; }
    static std::vector<std::string> depends_on() { return {"gfxcrunch"}; }
    static int sort_order() { return 130; }

    explicit SpriteModule(RomProject& rom_project);
    ~SpriteModule() override;
    const ModuleClass& module_class() const override;

    // --- Tree and object sprites ------------------------------------------------------------
    // The file names (abc.wan) of the WAN files in GROUND, as the ROM lists them; read on first
    // use (modules may be built for a project without ROM yet); add_wan appends.
    const std::vector<std::string>& list_of_obj_sprites() const;
    void load_tree_items(ItemTree& item_tree) override;
    // A tree entry for the new object sprite file `obj_name` (abc.wan), at the end.
    void add_wan(const std::string& obj_name);
    static bool is_idx_supported(int64_t idx) { return idx >= 0; }
    // The "Sprites" tab of a monster: the monster sprite page of `sprite_id`, or the label
    // "Invalid Sprite ID." for an unsupported id. The caller owns the widget.
    std::unique_ptr<Gtk::Widget> get_monster_sprite_editor(int64_t sprite_id, SpriteModifiedCallback modified_callback,
                                                           AssignSpriteIdCallback assign_new_sprite_id_cb,
                                                           GetShadowSizeCallback get_shadow_size_cb,
                                                           SetShadowSizeCallback set_shadow_size_cb);

    // The bytes of GROUND/<filename>, straight from the ROM. A name that is not an object sprite
    // of the list is a programming error (std::logic_error).
    std::vector<uint8_t> get_object_sprite_raw(const std::string& filename) const;
    // Writes GROUND/<filename> into the ROM and marks its tree entry modified, upwards.
    void save_object_sprite(const std::string& filename, std::vector<uint8_t> data);
    std::shared_ptr<SpriteProvider> get_sprite_provider() const;

    // --- Monster sprites --------------------------------------------------------------------
    std::shared_ptr<PackContext> get_monster_bin_ctx();
    std::shared_ptr<PackContext> get_ground_bin_ctx();
    std::shared_ptr<PackContext> get_attack_bin_ctx();
    // The parts of sprite id `id`, read as character sprites; with RAW their WAN bytes: unpacked
    // for the dungeon and attack packs, as stored for the ground pack. An id outside the pack
    // throws BinPackIndexError, bytes that are no character sprite FormatError.
    std::shared_ptr<lanternox_files::WanFile> get_monster_monster_sprite_chara(int64_t id);
    std::shared_ptr<lanternox_files::WanFile> get_monster_ground_sprite_chara(int64_t id);
    std::shared_ptr<lanternox_files::WanFile> get_monster_attack_sprite_chara(int64_t id);
    std::vector<uint8_t> get_monster_monster_sprite_chara(int64_t id, RawSprite);
    std::vector<uint8_t> get_monster_ground_sprite_chara(int64_t id, RawSprite);
    std::vector<uint8_t> get_monster_attack_sprite_chara(int64_t id, RawSprite);
    // The number of sprite ids. Packs of unequal length are first made equal with empty items,
    // after telling the user so.
    int64_t get_monster_sprite_count();
    // The stored form of WAN bytes: compressed into a container, or as they are.
    static std::vector<uint8_t> prepare_monster_sprite(const std::vector<uint8_t>& data, bool compress);
    // Stores a whole character sprite under `id`: its three parts into the three packs; an id
    // equal to the sprite count appends to each. An id past the end of a pack, negative, or above
    // MAX_SPRITE_ID (no monster could name it) throws UserValueError, and nothing is stored.
    void save_monster_sprite(int64_t id, const lanternox_files::WanFile& wan);
    void save_monster_ground_sprite(int64_t id, const std::vector<uint8_t>& data);
    void save_monster_monster_sprite(int64_t id, const std::vector<uint8_t>& data);
    void save_monster_attack_sprite(int64_t id, const std::vector<uint8_t>& data);
    // Store prepared bytes as item `id`, or append them when `id` is the pack's length.
    void save_monster_ground_sprite_prepared(int64_t id, std::vector<uint8_t> data);
    void save_monster_monster_sprite_prepared(int64_t id, std::vector<uint8_t> data);
    void save_monster_attack_sprite_prepared(int64_t id, std::vector<uint8_t> data);
    // Records the animation names of a sprite in the sprite configuration and the static data.
    void update_sprconf(const lanternox_files::Pmd2Sprite& sprite);

    // Reads bytes the user chose as what they are to replace: a character sprite (a part of a
    // monster sprite) or a WAN sprite of any kind (an object sprite). Throws lxbase::FormatError
    // with the reason when they are not one.
    static void check_character_sprite(const std::vector<uint8_t>& bytes);
    static void check_object_sprite(const std::vector<uint8_t>& bytes);

    // --- Import and export routes -------------------------------------------------------------
    // Through the converter when it is available, else as WAN files. Nothing after a cancel or a
    // shown failure ("Error importing the sprite.", "Error exporting the sprite.").
    std::optional<std::vector<uint8_t>> import_a_sprite();
    void export_a_sprite(const std::vector<uint8_t>& sprite);
    std::optional<std::vector<uint8_t>> import_sprite_wan();
    void export_sprite_wan(const std::vector<uint8_t>& sprite);
    std::optional<std::vector<uint8_t>> import_sprite_gfxcrunch();
    void export_sprite_gfxcrunch(const std::vector<uint8_t>& sprite);
    // A static object sprite made from an image file the user chooses.
    std::optional<std::vector<uint8_t>> import_an_image();
    // What the WAN file routes do with the chosen name: the file is read as chosen; a written
    // file gets ".wan" when its name lacks it. Failures propagate.
    static std::vector<uint8_t> read_wan_file(const std::filesystem::path& chosen);
    static std::filesystem::path write_wan_file(const std::filesystem::path& chosen, const std::vector<uint8_t>& sprite);
    // What the image route does with the chosen file: reads the image and encodes it; failures
    // propagate.
    static std::vector<uint8_t> image_file_to_static_wan(const std::filesystem::path& chosen);

    gfxcrunch::GfxcrunchModule& get_gfxcrunch() const;
    void open_spritebot_explanation();
    void open_gfxcrunch_page();

private:
    std::shared_ptr<PackContext> pack_ctx(const char* path);
    void save_prepared(const char* path, int64_t id, std::vector<uint8_t> data);
    void check_object_name(const std::string& filename) const;

    mutable std::optional<std::vector<std::string>> obj_sprites;
    ItemTree* item_tree = nullptr;
    std::optional<ItemTreeEntryRef> root;
    std::map<std::string, ItemTreeEntryRef> object_entries;
};

}  // namespace lanternox::sprite
