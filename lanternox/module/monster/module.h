#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/project/model_context.h"
#include "lanternox/core/modules/item_tree_entry.h"
#include "lanternox/core/modules/item_tree_entry_ref.h"
#include "lanternox/module/monster/widget/shared_text_store.h"
#include "lanternox_files/md/gender.h"
#include "lanternox_files/md/shadow_size.h"
#include "lanternox_files/monster/hardcoded_monster_tables.h"
#include "lanternox_files/monster/monster_enums.h"

namespace lanternox_files {
class KaoImage;
class Md;
struct MdEntry;
class BinPack;
class LevelBinEntry;
class WazaP;
class TblTalk;
class MdEvo;
}  // namespace lanternox_files

namespace lanternox {
class LxStatusPageData;
}

namespace pugi {
class xml_node;
}

namespace Gtk {
class Widget;
}

namespace lanternox::monster {

class LxMonsterLevelUpPage;
struct MonsterExportData;  // monster_exchange.h

// The label of the tree's root; a name of the game, never translated.
inline constexpr const char* MONSTER_NAME = "Pokémon";

inline constexpr const char* MONSTER_MD_FILE = "BALANCE/monster.md";
inline constexpr const char* M_LEVEL_BIN = "BALANCE/m_level.bin";
inline constexpr const char* WAZA_P_BIN = "BALANCE/waza_p.bin";
inline constexpr const char* WAZA_P2_BIN = "BALANCE/waza_p2.bin";
inline constexpr const char* PORTRAIT_FILE = "FONT/kaomado.kao";
inline constexpr const char* TBL_TALK_FILE = "MESSAGE/tbl_talk.tlk";
inline constexpr const char* MEVO_FILE = "BALANCE/md_evo.bin";

// Monster entries: the monster data with both gender forms of each monster, level-up data,
// learnsets, personalities, evolutions, and the two monster tables of the game binaries. Builds
// the "Pokémon" branch of the tree and marks what its pages change.
//
// Md indices: an entry's position in the monster data. The second gender form of N is
// N + num_entities when that entry exists; the level-up item of N is N - 1 (md index 0 has none);
// personalities and idle animations are addressed by md index. Main thread only.
class MonsterModule : public AbstractModule {
public:
    static const char* name() { return "monster"; }
    static const char* class_name() { return "MonsterModule"; }
    static std::vector<std::string> depends_on() { return {"portrait", "sprite"}; }
    static int sort_order() { return 70; }

    // Opens the monster data, the level-up data, both move files and both sprite packs; a file
    // that cannot be read fails the ROM load.
    explicit MonsterModule(RomProject& rom_project);
    ~MonsterModule() override;
    const ModuleClass& module_class() const override;

    std::shared_ptr<lanternox_files::Md> monster_md;
    std::shared_ptr<lanternox_files::BinPack> m_level_bin;
    std::shared_ptr<lanternox_files::WazaP> waza_p_bin;
    std::shared_ptr<lanternox_files::WazaP> waza_p2_bin;
    // Used only while entered; code that needs both enters monster_bin first.
    std::shared_ptr<ModelContext<lanternox_files::BinPack>> monster_bin;
    std::shared_ptr<ModelContext<lanternox_files::BinPack>> m_attack_bin;
    // The entry field the tree groups by: "md_index_base", or "entid" once load_tree_items found
    // the list expansion applied.
    std::string effective_base_attr = "md_index_base";

    // The personality table, opened on first use.
    lanternox_files::TblTalk& tbl_talk();

    // --- Tree -------------------------------------------------------------------------------
    void load_tree_items(ItemTree& item_tree) override;
    ItemTreeEntry generate_group_entry(int64_t grouping_value, const std::string& name);
    ItemTreeEntry generate_form_entry(size_t md_index, lanternox_files::Gender gender);
    // Relabels the entry's group and the entry. A group is only looked up: an entry whose
    // grouping value names no group of the tree leaves the groups alone.
    void refresh(size_t md_index);
    static std::shared_ptr<LxStatusPageData> make_status_page_data_entity(const std::string& title);
    // The md index of the monster page the main window shows, or none for any other view.
    std::optional<int64_t> get_opened_id() const;
    std::optional<DebuggingInfo> collect_debugging_info(const OpenView& open_view) override;
    // The value of effective_base_attr of an entry.
    int64_t grouping_value(const lanternox_files::MdEntry& entry) const;

    // --- Entries, level-up data, moves --------------------------------------------------------
    // Both throw lanternox_files::Error for an index outside the monster data.
    lanternox_files::MdEntry& get_entry(size_t md_index);
    // The entry and its second gender form, or null when there is none.
    std::pair<lanternox_files::MdEntry*, lanternox_files::MdEntry*> get_entry_both(size_t md_index);
    // A newly decoded object each call; none for an index outside the level-up data.
    std::shared_ptr<lanternox_files::LevelBinEntry> get_m_level_bin_entry(int64_t item_index) const;
    size_t count_m_level_entries() const;
    // Marks the level-up file and the tree entry of md index item_index + 1.
    void set_m_level_bin_entry(size_t item_index, const lanternox_files::LevelBinEntry& entry);
    lanternox_files::WazaP& get_waza_p() { return *waza_p_bin; }
    lanternox_files::WazaP& get_waza_p2() { return *waza_p2_bin; }
    bool has_md_evo() const;
    std::shared_ptr<lanternox_files::MdEvo> get_md_evo();
    int16_t get_sprite_idx(size_t md_index);
    void set_sprite_idx(size_t md_index, int16_t sprite_index);
    void set_shadow_size(size_t md_index, lanternox_files::ShadowSize shadow_size);

    // The "Stats and Moves" tab of md index N, owned by the caller: for a second gender form (N
    // not below num_entities) a label saying so and no page, else a new level-up page, returned
    // as both the widget and the page.
    std::pair<Gtk::Widget*, LxMonsterLevelUpPage*> get_level_up_view(size_t md_index);

    // --- Personalities ------------------------------------------------------------------------
    uint8_t get_personality(size_t md_index);
    void set_personality(size_t md_index, uint8_t personality);
    uint8_t get_special_personality(size_t index);
    void set_special_personality(size_t index, uint8_t personality);
    size_t get_nb_personality_groups();
    size_t add_personality_group();
    void remove_personality_group(size_t group);
    std::vector<uint16_t> get_personality_dialogues(size_t group, lanternox_files::TalkType talk_type);
    void set_personality_dialogues(size_t group, lanternox_files::TalkType talk_type, std::vector<uint16_t> indices);

    // --- Tables in the binaries ---------------------------------------------------------------
    // None without the ground animation patch.
    std::optional<lanternox_files::IdleAnimType> get_idle_anim_type(size_t md_index);
    // Does nothing without the ground animation patch.
    void set_idle_anim_type(size_t md_index, lanternox_files::IdleAnimType value);
    std::vector<lanternox_files::MonsterSpriteDataEntry> get_pokemon_sprite_data_table();
    void set_pokemon_sprite_data_table(const std::vector<lanternox_files::MonsterSpriteDataEntry>& rows);

    // --- Portraits -----------------------------------------------------------------------------
    // The portrait editor of md index N (portrait index N - 1), or a label where the entry has
    // no portraits (md index 0). The caller owns the widget.
    std::unique_ptr<Gtk::Widget> get_portrait_view(int64_t md_index);

    // --- Sprites -------------------------------------------------------------------------------
    // The sprite editor of sprite id `sprite_index` for md index N, shown with its children: its
    // imports mark N modified, give N a new sprite id, and read and set N's shadow size. The
    // caller owns the widget.
    std::unique_ptr<Gtk::Widget> get_sprite_view(int64_t sprite_index, size_t md_index);

    // --- Monster XML exchange (the types in monster_exchange.h) -------------------------------
    // Per language name of the ROM: the monster name and category at that string index.
    std::map<std::string, std::pair<std::string, std::string>> get_pokemon_names_and_categories(size_t index);
    // The slots of portrait index p and of num_entities + p; none where the index is outside the
    // portrait file.
    std::pair<std::optional<std::vector<std::optional<lanternox_files::KaoImage>>>,
              std::optional<std::vector<std::optional<lanternox_files::KaoImage>>>>
    get_portraits_for_export(int64_t portrait_index);
    // Both forms, names, learnsets, level-up data, portraits, personalities and idle animations of
    // the entry's monster (one form only once the list is expanded).
    MonsterExportData get_export_data(const lanternox_files::MdEntry& entry);
    // Applies the monster document to each md index in turn, leaving the other gender form of
    // each alone. The document is checked whole before the first monster changes: a bad one, or
    // one whose level count differs from a monster's level data, throws
    // lanternox_files::FormatError; a monster without a name in the name block throws
    // lanternox_files::UserValueError; either changes and marks nothing.
    void import_from_xml(const std::vector<size_t>& md_indices, const pugi::xml_node& element);

    // --- Name sort lists ----------------------------------------------------------------------
    // Rewrites both name sort lists of the language (a record, or its locale or name) from its
    // monster names and marks them modified: n2m gets num_entities values, m2n max_possible.
    // Throws lanternox_files::Error for a language the ROM does not have.
    void update_monster_sort_lists(const LanguageChoice& language);

    // --- Modification marks -------------------------------------------------------------------
    void mark_md_as_modified(size_t md_index);
    void mark_waza_as_modified(size_t md_index);
    void mark_md_evo_as_modified(size_t md_index);
    void mark_tbl_talk_as_modified();
    void mark_string_as_modified();

    // --- Shared by the entry pages ------------------------------------------------------------
    // The texts of the item name map and of the entity name map, for the completions.
    SharedTextStore item_name_store;
    SharedTextStore entity_name_store;

private:
    std::string monster_name(int64_t index);
    bool list_expanded();
    void mark_entry(size_t md_index);
    void mark_root();

    std::shared_ptr<lanternox_files::TblTalk> tbl_talk_model;
    std::optional<bool> expand_poke_list;
    ItemTree* item_tree = nullptr;
    std::optional<ItemTreeEntryRef> root_ref;
    std::map<int64_t, ItemTreeEntryRef> group_refs;
    std::map<size_t, ItemTreeEntryRef> entry_refs;
};

}  // namespace lanternox::monster
