// The monster files around the monster data: level-up data, the two move files, the personality
// table, the evolution file, the name sort lists of every language, and the two monster tables
// of the game binaries (sprite data in arm9, ground idle animations in overlay11). Both variants
// hold all of them; the counts follow the variant's monster list.
#include <algorithm>
#include <cctype>
#include <numeric>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/bin_pack/bin_pack.h"
#include "lanternox_files/bin_pack/bin_pack_handler.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/monster/hardcoded_monster_tables.h"
#include "lanternox_files/monster/level_bin_entry.h"
#include "lanternox_files/monster/md_evo.h"
#include "lanternox_files/monster/sprite_size.h"
#include "lanternox_files/monster/tbl_talk.h"
#include "lanternox_files/monster/val_list.h"
#include "lanternox_files/monster/waza_p.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/str/str_handler.h"

namespace lanternox_demo {

namespace {

using namespace lanternox_files;

constexpr size_t LEVELS = 100;
constexpr size_t MOVES = 540;
constexpr size_t NUM_ENTITIES = 600;
constexpr size_t MAX_POSSIBLE = 554;
constexpr size_t EXPANDED_ENTITIES = 2048;
// Fewer level items and learnsets than first forms, so the editor meets monsters without them.
constexpr size_t LEVEL_ITEMS = 560;
constexpr size_t SMALL_LEVEL_ITEMS = 40;
constexpr size_t EXPANDED_LEVEL_ITEMS = 1000;
constexpr size_t LEARNSETS = 580;
constexpr size_t EXPANDED_LEARNSETS = 1800;
constexpr size_t LEARNSETS2 = 500;
constexpr size_t EXPANDED_LEARNSETS2 = 1500;
constexpr size_t TALK_GROUPS = 8;
constexpr size_t DIALOGUES_PER_BLOCK = 160;
// The evolution records with the most evolutions and the most children a record may hold.
constexpr size_t MANY_EVOS_ENTRY = 10;
constexpr size_t MANY_EGGS_ENTRY = 20;

// A random source of its own, so this content does not shift what other contributors draw.
struct MonsterDice {
    uint32_t state;
    explicit MonsterDice(uint32_t seed) : state(seed * 2654435761u + 0x9e3779b9u) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int range(int low, int high) { return low + static_cast<int>(next() % static_cast<uint32_t>(high - low + 1)); }
};

void put_file(nds::Rom& rom, const std::string& path, std::vector<uint8_t> bytes) {
    if (rom.file_exists(path)) {
        rom.set_file(path, std::move(bytes));
    } else {
        rom.create_file(path, std::move(bytes));
    }
}

// Experience grows with the cube of the level, at a pace of its own per monster; growths vary
// from level to level.
LevelBinEntry make_levels(size_t item) {
    MonsterDice dice(static_cast<uint32_t>(item) + 11000);
    const int pace = dice.range(4, 7);
    LevelBinEntry entry;
    for (size_t level = 1; level <= LEVELS; ++level) {
        LevelEntry l;
        const auto cube = static_cast<int64_t>(level) * static_cast<int64_t>(level) * static_cast<int64_t>(level);
        l.experience_required = level == 1 ? 0 : static_cast<int32_t>(cube * pace / 5);
        l.hp_growth = static_cast<uint16_t>(dice.range(1, 9));
        l.attack_growth = static_cast<uint8_t>(dice.range(0, 4));
        l.special_attack_growth = static_cast<uint8_t>(dice.range(0, 4));
        l.defense_growth = static_cast<uint8_t>(dice.range(0, 4));
        l.special_defense_growth = static_cast<uint8_t>(dice.range(0, 4));
        entry.levels.push_back(l);
    }
    return entry;
}

std::vector<WazaMove> make_moves() {
    std::vector<WazaMove> moves;
    for (size_t id = 0; id < MOVES; ++id) {
        MonsterDice dice(static_cast<uint32_t>(id) + 12000);
        WazaMove m;
        m.base_power = static_cast<uint16_t>(id == 0 ? 0 : dice.range(1, 30));
        m.type = static_cast<uint8_t>(dice.range(0, 17));
        m.category = static_cast<uint8_t>(dice.range(0, 2));
        m.settings_range = {static_cast<uint8_t>(dice.range(0, 7)), static_cast<uint8_t>(dice.range(0, 9)), 0, 0};
        m.settings_range_ai = {static_cast<uint8_t>(dice.range(0, 7)), static_cast<uint8_t>(dice.range(0, 9)),
                               static_cast<uint8_t>(dice.range(0, 5)), 0};
        m.base_pp = static_cast<uint8_t>(dice.range(5, 30));
        m.ai_weight = static_cast<uint8_t>(dice.range(0, 100));
        m.miss_accuracy = static_cast<uint8_t>(dice.range(50, 100));
        m.accuracy = static_cast<uint8_t>(dice.range(50, 100));
        m.ai_condition1_chance = static_cast<uint8_t>(dice.range(0, 100));
        m.number_chained_hits = static_cast<uint8_t>(dice.range(1, 3));
        m.max_upgrade_level = 99;
        m.crit_chance = static_cast<uint8_t>(dice.range(0, 20));
        m.affected_by_magic_coat = id % 7 == 0;
        m.is_snatchable = id % 11 == 0;
        m.uses_mouth = id % 5 == 0;
        m.ai_frozen_check = id % 13 == 0;
        m.move_id = static_cast<uint16_t>(id);
        m.message_id = static_cast<uint8_t>(dice.range(0, 200));
        moves.push_back(m);
    }
    return moves;
}

// Level-up moves in level order; every fourth monster learns two moves at one level.
std::vector<MoveLearnset> make_learnsets(size_t count, uint32_t seed) {
    std::vector<MoveLearnset> learnsets;
    for (size_t i = 0; i < count; ++i) {
        MonsterDice dice(static_cast<uint32_t>(i) + seed);
        MoveLearnset set;
        uint16_t level = 1;
        const int moves = dice.range(2, 8);
        for (int k = 0; k < moves; ++k) {
            const bool same_level = i % 4 == 0 && k == 1;
            if (k > 0 && !same_level) level = static_cast<uint16_t>(level + dice.range(1, 12));
            set.level_up_moves.push_back(
                WazaPHandler::get_level_up_model(static_cast<uint16_t>(dice.range(1, MOVES - 1)), level));
        }
        const int tm_hm = dice.range(0, 8);
        for (int k = 0; k < tm_hm; ++k) set.tm_hm_moves.push_back(static_cast<uint32_t>(dice.range(1, MOVES - 1)));
        const int eggs = dice.range(0, 5);
        for (int k = 0; k < eggs; ++k) set.egg_moves.push_back(static_cast<uint32_t>(dice.range(1, MOVES - 1)));
        learnsets.push_back(std::move(set));
    }
    return learnsets;
}

TblTalk make_personalities(size_t entries) {
    TblTalk talk;
    for (size_t i = 0; i < entries; ++i) talk.monster_personalities.push_back(static_cast<uint8_t>(i % TALK_GROUPS));
    for (size_t i = 0; i < TBL_TALK_SPECIAL_LEN; ++i)
        talk.special_personalities[i] = static_cast<uint8_t>(i % TALK_GROUPS);
    for (size_t g = 0; g < TALK_GROUPS; ++g) {
        talk.add_group();
        MonsterDice dice(static_cast<uint32_t>(g) + 13000);
        for (int t = 0; t < TALK_TYPE_COUNT; ++t) {
            std::vector<uint16_t> indices;
            const int count = dice.range(2, 5);
            for (int k = 0; k < count; ++k) {
                indices.push_back(static_cast<uint16_t>(dice.range(0, static_cast<int>(DIALOGUES_PER_BLOCK) - 1)));
            }
            talk.set_dialogues(g, static_cast<TalkType>(t), std::move(indices));
        }
    }
    return talk;
}

MdEvo make_evolutions(size_t entries) {
    MdEvo evo;
    for (size_t i = 0; i < entries; ++i) {
        MonsterDice dice(static_cast<uint32_t>(i) + 14000);
        MdEvoEntry entry;
        MdEvoStats stats;
        if (i % 3 == 1 && i + 1 < entries) {
            entry.evos.push_back(static_cast<uint16_t>(i + 1));
            entry.eggs.push_back(static_cast<uint16_t>(i));
        }
        if (i % 3 == 2) {
            stats.hp_bonus = static_cast<int16_t>(dice.range(-5, 20));
            stats.atk_bonus = static_cast<int16_t>(dice.range(-5, 10));
            stats.spatk_bonus = static_cast<int16_t>(dice.range(-5, 10));
            stats.def_bonus = static_cast<int16_t>(dice.range(-5, 10));
            stats.spdef_bonus = static_cast<int16_t>(dice.range(-5, 10));
        }
        evo.evo_entries.push_back(std::move(entry));
        evo.evo_stats.push_back(stats);
    }
    if (entries > MANY_EGGS_ENTRY + MAX_EVOS) {
        auto& many_evos = evo.evo_entries[MANY_EVOS_ENTRY].evos;
        many_evos.clear();
        for (size_t k = 0; k < MAX_EVOS; ++k) many_evos.push_back(static_cast<uint16_t>(MANY_EVOS_ENTRY + 1 + k));
        auto& many_eggs = evo.evo_entries[MANY_EGGS_ENTRY].eggs;
        many_eggs.clear();
        for (size_t k = 0; k < MAX_EGGS; ++k) many_eggs.push_back(static_cast<uint16_t>(MANY_EGGS_ENTRY + k));
        evo.evo_stats[MANY_EVOS_ENTRY + 1] = {-10, -3, 4, -1, 2};
    }
    return evo;
}

std::string sort_key(const std::string& name) {
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// n2m lists monster numbers in name order, m2n the position of each monster in it.
void add_sort_lists(nds::Rom& rom, const Pmd2Data& data, size_t num_entities, size_t max_possible, bool expanded) {
    HandlerOptions options;
    options.string_encoding = data.string_encoding;
    const auto& block = data.string_index_data.string_blocks.get(expanded ? "New Pokemon Names" : "Pokemon Names");
    for (const auto& language : data.string_index_data.languages) {
        auto strings = FileType::STR.deserialize(rom.get_file("MESSAGE/" + language.filename), options);
        std::vector<std::string> keys;
        for (size_t i = 0; i < num_entities; ++i) {
            const size_t at = block.begin + i;
            keys.push_back(at < strings->strings.size() ? sort_key(strings->strings[at]) : std::string());
        }
        std::vector<uint16_t> n2m(num_entities);
        std::iota(n2m.begin(), n2m.end(), uint16_t{0});
        std::stable_sort(n2m.begin(), n2m.end(), [&keys](uint16_t a, uint16_t b) { return keys[a] < keys[b]; });
        std::vector<uint16_t> m2n(max_possible);
        for (size_t pos = 0; pos < n2m.size(); ++pos) {
            if (n2m[pos] < max_possible) m2n[n2m[pos]] = static_cast<uint16_t>(pos);
        }
        put_file(rom, "BALANCE/" + language.sort_lists.m2n, FileType::VAL_LIST.serialize(ValList(std::move(m2n))));
        put_file(rom, "BALANCE/" + language.sort_lists.n2m, FileType::VAL_LIST.serialize(ValList(std::move(n2m))));
    }
}

// Cases for the monster entry page: two English monster names that differ only in case and accents
// (they sort as equals, so by monster number), and an entry whose exclusive item id has no item.
constexpr size_t ALIKE_NAME_FIRST = 200;
constexpr const char* ALIKE_NAMES[] = {"\xc3\x89lodine", "elodine"};  // "Élodine", UTF-8 in the model
constexpr size_t ODD_ITEM_ENTRY = 7;

void add_entry_page_cases(nds::Rom& rom, const Pmd2Data& data) {
    HandlerOptions options;
    options.string_encoding = data.string_encoding;
    // Both name lists: the expanded one starts with the monsters of the plain one.
    const auto& plain = data.string_index_data.string_blocks.get("Pokemon Names");
    const auto& expanded = data.string_index_data.string_blocks.get("New Pokemon Names");
    std::vector<std::string> done;
    for (const auto& language : data.string_index_data.languages) {
        if (language.name != "English" || std::find(done.begin(), done.end(), language.filename) != done.end()) continue;
        done.push_back(language.filename);
        const std::string path = "MESSAGE/" + language.filename;
        auto strings = FileType::STR.deserialize(rom.get_file(path), options);
        for (size_t k = 0; k < 2; ++k) {
            strings->strings.at(plain.begin + ALIKE_NAME_FIRST + k) = ALIKE_NAMES[k];
            strings->strings.at(expanded.begin + ALIKE_NAME_FIRST + k) = ALIKE_NAMES[k];
        }
        put_file(rom, path, FileType::STR.serialize(*strings, options));
    }
    auto md = FileType::MD.deserialize(rom.get_file(MONSTER_MD_PATH));
    md->at(ODD_ITEM_ENTRY).exclusive_item1 = 1500;
    md->at(ODD_ITEM_ENTRY).exclusive_item2 = 12;
    put_file(rom, MONSTER_MD_PATH, FileType::MD.serialize(*md));
}

// Sprite sizes agree with the sprites for every monster but the three below (plain variant only);
// body sizes are the ideal one, or one above it for every fourth monster.
constexpr size_t SIZE_OFF_ROW_ENTRY = 40;        // its table row is one tile unit short
constexpr size_t SIZE_SMALL_BODY_ENTRY = 41;     // its body size is below the ideal
constexpr size_t SIZE_OFF_EVERYTHING_ENTRY = 42;  // no file size in its row, body size 0

void add_sprite_sizes(nds::Rom& rom, std::vector<MonsterSpriteDataEntry>& rows, bool expanded) {
    auto md = FileType::MD.deserialize(rom.get_file(MONSTER_MD_PATH));
    const auto monster_bin = FileType::BIN_PACK.deserialize(rom.get_file(MONSTER_BIN));
    const auto attack_bin = FileType::BIN_PACK.deserialize(rom.get_file(M_ATTACK_BIN));
    // The counts decide which entries share a row; the process's are restored afterwards.
    const MdProperties saved = FileType::MD.properties();
    if (expanded) FileType::MD.properties() = {EXPANDED_ENTITIES, EXPANDED_ENTITIES};
    std::fill(rows.begin(), rows.end(), MonsterSpriteDataEntry{});
    try {
        for (size_t i = 0; i < md->size(); ++i) {
            MdEntry& entry = md->at(i);
            const size_t base = entry.md_index_base();
            MdEntry* form2 = !expanded && base + NUM_ENTITIES < md->size() ? &md->at(base + NUM_ENTITIES) : nullptr;
            const uint8_t drawn_body_size = entry.body_size;
            entry.body_size = 0;
            try {
                // The expanded variant has the sizes in the monster data (its patch is applied).
                check_and_correct_monster_sprite_size(entry, md->at(base), form2, *monster_bin, *attack_bin, rows,
                                                      expanded);
            } catch (const Error&) {
                entry.body_size = drawn_body_size;  // no sprite or no row: nothing to agree with
                continue;
            }
            if (base % 4 == 3) entry.body_size = static_cast<uint8_t>(entry.body_size + 1);
        }
    } catch (...) {
        FileType::MD.properties() = saved;
        throw;
    }
    FileType::MD.properties() = saved;
    if (!expanded) {
        rows.at(SIZE_OFF_ROW_ENTRY).sprite_tile_slots = static_cast<uint8_t>(rows.at(SIZE_OFF_ROW_ENTRY).sprite_tile_slots - 1);
        md->at(SIZE_SMALL_BODY_ENTRY).body_size = static_cast<uint8_t>(md->at(SIZE_SMALL_BODY_ENTRY).body_size - 1);
        rows.at(SIZE_OFF_EVERYTHING_ENTRY).sprite_file_blocks = 0;
        md->at(SIZE_OFF_EVERYTHING_ENTRY).body_size = 0;
    }
    put_file(rom, MONSTER_MD_PATH, FileType::MD.serialize(*md));
}

void add_tables(nds::Rom& rom, const Pmd2Data& data, bool expanded) {
    std::vector<uint8_t> arm9 = rom.arm9();
    auto sprite_rows = HardcodedMonsterSpriteDataTable::get(arm9, data);
    add_sprite_sizes(rom, sprite_rows, expanded);
    HardcodedMonsterSpriteDataTable::set(sprite_rows, arm9, data);
    rom.set_arm9(std::move(arm9));

    std::vector<uint8_t> overlay11 = rom.overlay(11).data;
    auto idle_rows = HardcodedMonsterGroundIdleAnimTable::get(overlay11, data);
    const int members = static_cast<int>(members_of<IdleAnimType>().size());
    for (size_t i = 0; i < idle_rows.size(); ++i) idle_rows[i] = static_cast<IdleAnimType>(static_cast<int>(i % 7) % members);
    HardcodedMonsterGroundIdleAnimTable::set(idle_rows, overlay11, data);
    rom.set_overlay(11, std::move(overlay11));
}

}  // namespace

void add_monster_content(DemoContext& context) {
    nds::Rom& rom = context.rom;
    const DemoOptions& options = context.options;
    auto data = get_orvik_config_for_game_code(DEMO_GAME_CODE);
    const size_t num_entities = options.expanded ? EXPANDED_ENTITIES : NUM_ENTITIES;
    const size_t max_possible = options.expanded ? EXPANDED_ENTITIES : MAX_POSSIBLE;
    const size_t md_entries = FileType::MD.deserialize(rom.get_file(MONSTER_MD_PATH))->size();

    const size_t level_items = options.expanded ? EXPANDED_LEVEL_ITEMS : options.small ? SMALL_LEVEL_ITEMS : LEVEL_ITEMS;
    BinPack levels;
    for (size_t item = 0; item < level_items; ++item) {
        levels.append(FileType::LEVEL_BIN_ENTRY.encode_item(make_levels(item)));
    }
    put_file(rom, M_LEVEL_BIN_PATH, FileType::BIN_PACK.serialize(levels));

    WazaP waza;
    waza.moves = make_moves();
    waza.learnsets = make_learnsets(options.expanded ? EXPANDED_LEARNSETS : LEARNSETS, 16000);
    put_file(rom, WAZA_P_PATH, FileType::WAZA_P.serialize(waza));
    waza.learnsets = make_learnsets(options.expanded ? EXPANDED_LEARNSETS2 : LEARNSETS2, 17000);
    put_file(rom, WAZA_P2_PATH, FileType::WAZA_P.serialize(waza));

    put_file(rom, TBL_TALK_PATH, FileType::TBL_TALK.serialize(make_personalities(md_entries)));
    put_file(rom, MD_EVO_PATH, FileType::MD_EVO.serialize(make_evolutions(md_entries)));
    add_entry_page_cases(rom, *data);
    add_sort_lists(rom, *data, num_entities, max_possible, options.expanded);
    add_tables(rom, *data, options.expanded);
}

}  // namespace lanternox_demo
