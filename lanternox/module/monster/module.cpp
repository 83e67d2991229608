/*
 * Connects the monster editor to the ROM project: it opens the monster data, level, move and
 * attack files, builds the monster tree, and edits those models. The constructor opens most files
 * up front; the talk table is opened on first use. load_tree_items creates a root, one group per
 * grouping value and the form rows under each group. It keeps references to these rows in maps,
 * which refresh and mark_entry use later. Setters change a model, mark the project file modified,
 * and then mark the tree row; before load_tree_items has run, those tree marks do nothing. The
 * module also edits hardcoded tables in the binaries, rebuilds the name sort lists and obtains
 * editors from the portrait and sprite modules.
 */
#include "lanternox/module/monster/module.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <gtkmm/label.h>

#include <stdexcept>

#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/shown_view.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/widget/status_page.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/module/monster/name_sort.h"
#include "lanternox/module/monster/widget/level_up_page.h"
#include "lanternox/module/monster/widget/main_page.h"
#include "lanternox/module/monster/widget/monster_page.h"
#include "lanternox/module/portrait/module.h"
#include "lanternox/module/sprite/module.h"
#include "lanternox_files/bin_pack/bin_pack.h"
#include "lanternox_files/bin_pack/bin_pack_handler.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/monster/level_bin_entry.h"
#include "lanternox_files/monster/md_evo.h"
#include "lanternox_files/monster/tbl_talk.h"
#include "lanternox_files/monster/val_list.h"
#include "lanternox_files/monster/waza_p.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/str/str.h"

namespace lanternox::monster {

using lanternox_files::_;

namespace {

// Icon names for the tree, the monster page's class name (checked by get_opened_id) and the names
// of the two patches this module checks.
constexpr const char* MONSTER_ICON = "lanternox-e-monster-symbolic";
constexpr const char* MONSTER_BASE_ICON = "lanternox-e-monster-base-symbolic";
constexpr const char* MONSTER_ILLUSTRATION = "lanternox-illust-monsters";
constexpr const char* MONSTER_PAGE_CLASS = "LxMonsterMonsterPage";
constexpr const char* EXPAND_POKE_LIST = "ExpandPokeList";
constexpr const char* CHANGE_GROUND_ANIM = "ChangePokemonGroundAnim";

// Created on the first call and shared by every later call.
std::shared_ptr<spdlog::logger> monster_logger() {
    static auto log = get_logger("lanternox.module.monster");
    return log;
}

// Kept static because tree entries store pointers to these view classes for the life of the
// program.
const ViewClass& monster_page_view() {
    static const ViewClass view = ViewClass::page<LxMonsterMonsterPage, MonsterModule>();
    return view;
}

const ViewClass& monster_main_page_view() {
    static const ViewClass view = ViewClass::page<LxMonsterMainPage, MonsterModule>();
    return view;
}

}  // namespace

// Monster and attack packs are opened with THREADSAFE; the other files are opened without it.
MonsterModule::MonsterModule(RomProject& rom_project) : AbstractModule(rom_project) {
    using namespace lanternox_files;
    auto log = monster_logger();
    log->debug("Preloading MD...");
    monster_md = project.open_file_in_rom(MONSTER_MD_FILE, FileType::MD);
    log->debug("Preloading m_level.bin...");
    m_level_bin = project.open_file_in_rom(M_LEVEL_BIN, FileType::BIN_PACK);
    log->debug("Preloading waza_p.bin...");
    waza_p_bin = project.open_file_in_rom(WAZA_P_BIN, FileType::WAZA_P);
    log->debug("Preloading waza_p2.bin...");
    waza_p2_bin = project.open_file_in_rom(WAZA_P2_BIN, FileType::WAZA_P);
    monster_bin = project.open_file_in_rom(MONSTER_BIN, FileType::BIN_PACK, THREADSAFE);
    m_attack_bin = project.open_file_in_rom(M_ATTACK_BIN, FileType::BIN_PACK, THREADSAFE);
    log->debug("Done preloading.");
}

MonsterModule::~MonsterModule() = default;

const ModuleClass& MonsterModule::module_class() const {
    return ModuleClass::of<MonsterModule>();
}

// Opens the talk table on the first call and reuses it afterwards; every personality accessor goes
// through here.
lanternox_files::TblTalk& MonsterModule::tbl_talk() {
    if (!tbl_talk_model) tbl_talk_model = project.open_file_in_rom(TBL_TALK_FILE, lanternox_files::FileType::TBL_TALK);
    return *tbl_talk_model;
}

// --- Tree -----------------------------------------------------------------------------------

bool MonsterModule::list_expanded() {
    // Cached after the first query; load_tree_items asks the project again each time it runs.
    if (!expand_poke_list) expand_poke_list = project.is_patch_applied(EXPAND_POKE_LIST);
    return *expand_poke_list;
}

// A negative index gives an empty name instead of a string lookup.
std::string MonsterModule::monster_name(int64_t index) {
    if (index < 0) return {};
    return project.get_string_provider()->get_value(StringType::POKEMON_NAMES, static_cast<size_t>(index));
}

// Groups by entid once load_tree_items has seen the ExpandPokeList patch; otherwise groups by
// md_index_base. Nothing in this file resets this.
int64_t MonsterModule::grouping_value(const lanternox_files::MdEntry& entry) const {
    if (effective_base_attr == "entid") return entry.entid;
    return static_cast<int64_t>(entry.md_index_base());
}

void MonsterModule::load_tree_items(ItemTree& tree) {
    // Stored so that mark_entry and mark_root can reach the tree later; all earlier references are
    // dropped before rebuilding.
    item_tree = &tree;
    group_refs.clear();
    entry_refs.clear();
    root_ref = tree.add_entry(nullptr, {
                                           .icon = MONSTER_ICON,
                                           .name = MONSTER_NAME,
                                           .module = this,
                                           .view_class = &monster_main_page_view(),
                                           .item_data = 0,
                                       });
    expand_poke_list = project.is_patch_applied(EXPAND_POKE_LIST);
    if (*expand_poke_list) effective_base_attr = "entid";

    // Groups in the order their value first occurs, entries in md order within a group.
    std::vector<int64_t> order;
    std::map<int64_t, std::vector<const lanternox_files::MdEntry*>> groups;
    for (const auto& entry : monster_md->entries) {
        const int64_t value = grouping_value(entry);
        auto [it, added] = groups.try_emplace(value);
        if (added) order.push_back(value);
        it->second.push_back(&entry);
    }
    // Rows first, references afterwards: every live row reference is updated on each insertion into
    // the store, so taking the thousands of references while inserting would cost quadratic time.
    const auto root_row = root_ref->iter();
    for (int64_t value : order) {
        const auto group = tree.add_row(root_row, generate_group_entry(value, monster_name(value)));
        for (const auto* entry : groups[value]) {
            tree.add_row(group, generate_form_entry(entry->md_index, static_cast<lanternox_files::Gender>(entry->gender)));
        }
    }
    const auto& store = tree.store();
    // Walks the rows in the same order they were appended above, so each group and entry position
    // matches its reference; changing the insertion order without changing this walk would attach
    // references to the wrong rows.
    auto group_row = root_ref->iter()->children().begin();
    for (int64_t value : order) {
        group_refs.insert_or_assign(value, ItemTreeEntryRef(store, group_row));
        auto entry_row = group_row->children().begin();
        for (const auto* entry : groups[value]) {
            entry_refs.insert_or_assign(entry->md_index, ItemTreeEntryRef(store, entry_row));
            ++entry_row;
        }
        ++group_row;
    }
}

// The value is padded to three digits but never cut: 7 gives "#007: " followed by the name, and
// 1234 gives "#1234: ".
ItemTreeEntry MonsterModule::generate_group_entry(int64_t value, const std::string& name) {
    const std::string title = fmt::format("#{:03}: {}", value, name);
    return {
        .icon = MONSTER_BASE_ICON,
        .name = title,
        .module = this,
        .view_class = &LxStatusPage::view_class(),
        .item_data = ItemData(make_status_page_data_entity(title)),
    };
}

// Rows read "$0025: " followed by the gender's name. With the expanded list, the monster name
// looked up by md index is appended in brackets.
ItemTreeEntry MonsterModule::generate_form_entry(size_t md_index, lanternox_files::Gender gender) {
    std::string suffix;
    if (list_expanded()) suffix = " (" + monster_name(static_cast<int64_t>(md_index)) + ")";
    return {
        .icon = MONSTER_ICON,
        .name = fmt::format("${:04}: {}{}", md_index, lanternox_files::gender_print_name(gender), suffix),
        .module = this,
        .view_class = &monster_page_view(),
        .item_data = md_index,
    };
}

std::shared_ptr<LxStatusPageData> MonsterModule::make_status_page_data_entity(const std::string& title) {
    return std::make_shared<LxStatusPageData>(
        MONSTER_ILLUSTRATION, title,
        _("Each Pokémon has two gender forms (even if it only has one gender).\nThis entry contains both of these "
          "forms. The first form is the main form, it is used as a fallback in some cases, when the data for the "
          "second form doesn't exist."));
}

// Rebuilds the labels of an entry's group row and form row, skipping either one when it has no
// reference or its reference is no longer valid.
void MonsterModule::refresh(size_t md_index) {
    const auto& entry = get_entry(md_index);
    const int64_t value = grouping_value(entry);
    if (auto group = group_refs.find(value); group != group_refs.end() && group->second.valid()) {
        group->second.update(generate_group_entry(value, monster_name(value)));
    }
    if (auto row = entry_refs.find(md_index); row != entry_refs.end() && row->second.valid()) {
        row->second.update(generate_form_entry(md_index, static_cast<lanternox_files::Gender>(entry.gender)));
    }
}

// Returns an md index only when the shown view belongs to a MonsterModule, is the monster page and
// carries integer item data.
std::optional<int64_t> MonsterModule::get_opened_id() const {
    const ShownView shown = shown_view();
    if (dynamic_cast<MonsterModule*>(shown.module) == nullptr || shown.view_class == nullptr) return std::nullopt;
    if (shown.view_class->name() != MONSTER_PAGE_CLASS || !shown.item_data || !shown.item_data->is_int()) {
        return std::nullopt;
    }
    return shown.item_data->as_int();
}

std::optional<DebuggingInfo> MonsterModule::collect_debugging_info(const OpenView&) {
    return std::nullopt;
}

// --- Entries, level-up data, moves ------------------------------------------------------------

lanternox_files::MdEntry& MonsterModule::get_entry(size_t md_index) {
    return monster_md->at(md_index);
}

// The second gender form sits exactly num_entities after the first; it is null when that index is
// past the end of the file.
std::pair<lanternox_files::MdEntry*, lanternox_files::MdEntry*> MonsterModule::get_entry_both(size_t md_index) {
    auto* first = &get_entry(md_index);
    const size_t second = md_index + lanternox_files::FileType::MD.properties().num_entities;
    return {first, second < monster_md->size() ? &monster_md->at(second) : nullptr};
}

// An out-of-range index gives null. Each call decodes a fresh entry, so edits to it only persist
// through set_m_level_bin_entry.
std::shared_ptr<lanternox_files::LevelBinEntry> MonsterModule::get_m_level_bin_entry(int64_t item_index) const {
    if (item_index < 0 || static_cast<uint64_t>(item_index) >= m_level_bin->size()) return nullptr;
    return lanternox_files::FileType::LEVEL_BIN_ENTRY.decode_item(m_level_bin->get(static_cast<size_t>(item_index)));
}

size_t MonsterModule::count_m_level_entries() const {
    return m_level_bin->size();
}

void MonsterModule::set_m_level_bin_entry(size_t item_index, const lanternox_files::LevelBinEntry& entry) {
    m_level_bin->set(item_index, lanternox_files::FileType::LEVEL_BIN_ENTRY.encode_item(entry));
    project.mark_as_modified(M_LEVEL_BIN);
    // Level entries are counted from 0 while their md entries start at 1, so level entry 0 marks
    // tree entry 1.
    mark_entry(item_index + 1);
}

bool MonsterModule::has_md_evo() const {
    return project.file_exists(MEVO_FILE);
}

std::shared_ptr<lanternox_files::MdEvo> MonsterModule::get_md_evo() {
    return project.open_file_in_rom(MEVO_FILE, lanternox_files::FileType::MD_EVO);
}

int16_t MonsterModule::get_sprite_idx(size_t md_index) {
    return get_entry(md_index).sprite_index;
}

void MonsterModule::set_sprite_idx(size_t md_index, int16_t sprite_index) {
    get_entry(md_index).sprite_index = sprite_index;
    mark_md_as_modified(md_index);
}

void MonsterModule::set_shadow_size(size_t md_index, lanternox_files::ShadowSize shadow_size) {
    get_entry(md_index).shadow_size = static_cast<uint8_t>(shadow_size);
    mark_md_as_modified(md_index);
}

std::pair<Gtk::Widget*, LxMonsterLevelUpPage*> MonsterModule::get_level_up_view(size_t md_index) {
    // Indices from num_entities upward are second forms, which get a plain label and a null page.
    if (md_index >= lanternox_files::FileType::MD.properties().num_entities) {
        auto* label = new Gtk::Label(_("Stats and moves are only editable for base forms."));
        label->show();
        return {label, nullptr};
    }
    auto* page = LxMonsterLevelUpPage::create(*this, static_cast<int64_t>(md_index));
    return {page, page};
}

// --- Personalities ----------------------------------------------------------------------------

uint8_t MonsterModule::get_personality(size_t md_index) {
    return tbl_talk().get_monster_personality(md_index);
}

void MonsterModule::set_personality(size_t md_index, uint8_t personality) {
    tbl_talk().set_monster_personality(md_index, personality);
    project.mark_as_modified(TBL_TALK_FILE);
    // A monster's personality marks its own tree row; the special personality setter below marks
    // the root instead.
    mark_entry(md_index);
}

uint8_t MonsterModule::get_special_personality(size_t index) {
    return tbl_talk().get_special_personality(index);
}

void MonsterModule::set_special_personality(size_t index, uint8_t personality) {
    tbl_talk().set_special_personality(index, personality);
    mark_tbl_talk_as_modified();
}

size_t MonsterModule::get_nb_personality_groups() {
    return tbl_talk().get_nb_groups();
}

size_t MonsterModule::add_personality_group() {
    return tbl_talk().add_group();
}

void MonsterModule::remove_personality_group(size_t group) {
    tbl_talk().remove_group(group);
}

std::vector<uint16_t> MonsterModule::get_personality_dialogues(size_t group, lanternox_files::TalkType talk_type) {
    return tbl_talk().get_dialogues(group, talk_type);
}

void MonsterModule::set_personality_dialogues(size_t group, lanternox_files::TalkType talk_type,
                                              std::vector<uint16_t> indices) {
    tbl_talk().set_dialogues(group, talk_type, std::move(indices));
}

// --- Tables in the binaries -------------------------------------------------------------------

std::optional<lanternox_files::IdleAnimType> MonsterModule::get_idle_anim_type(size_t md_index) {
    // Gives no value when the patch is absent; throws when the table read from overlay 11 is
    // shorter than md_index.
    if (!project.is_patch_applied(CHANGE_GROUND_ANIM)) return std::nullopt;
    const auto rows = lanternox_files::HardcodedMonsterGroundIdleAnimTable::get(
        project.get_binary(BinaryName::OVERLAY_11), *project.load_rom_data());
    if (md_index >= rows.size()) {
        throw lanternox_files::Error("the ground idle animation table has no row for md index " +
                                     std::to_string(md_index));
    }
    return rows[md_index];
}

void MonsterModule::set_idle_anim_type(size_t md_index, lanternox_files::IdleAnimType value) {
    // Without the patch this silently does nothing. Otherwise the table is read from the binary
    // bytes, changed, and written back inside modify_binary; an exception thrown there leaves the
    // lambda.
    if (!project.is_patch_applied(CHANGE_GROUND_ANIM)) return;
    const auto static_data = project.load_rom_data();
    project.modify_binary(BinaryName::OVERLAY_11, [&](std::vector<uint8_t>& binary) {
        auto rows = lanternox_files::HardcodedMonsterGroundIdleAnimTable::get(binary, *static_data);
        if (md_index >= rows.size()) {
            throw lanternox_files::Error("the ground idle animation table has no row for md index " +
                                         std::to_string(md_index));
        }
        rows[md_index] = value;
        lanternox_files::HardcodedMonsterGroundIdleAnimTable::set(rows, binary, *static_data);
    });
    mark_entry(md_index);
}

std::vector<lanternox_files::MonsterSpriteDataEntry> MonsterModule::get_pokemon_sprite_data_table() {
    return lanternox_files::HardcodedMonsterSpriteDataTable::get(project.get_binary(BinaryName::ARM9),
                                                                 *project.load_rom_data());
}

void MonsterModule::set_pokemon_sprite_data_table(const std::vector<lanternox_files::MonsterSpriteDataEntry>& rows) {
    const auto static_data = project.load_rom_data();
    project.modify_binary(BinaryName::ARM9, [&](std::vector<uint8_t>& binary) {
        lanternox_files::HardcodedMonsterSpriteDataTable::set(rows, binary, *static_data);
    });
}

// --- Name sort lists -----------------------------------------------------------------------------

void MonsterModule::update_monster_sort_lists(const LanguageChoice& language_choice) {
    auto strings = project.get_string_provider();
    const auto language = strings->get_language(language_choice);
    const auto model = strings->get_model(language);
    const auto& properties = lanternox_files::FileType::MD.properties();
    // The names run on past the end of the name block when there are more monsters than names;
    // a string file too short for them gives empty names.
    const size_t first = strings->get_index(StringType::POKEMON_NAMES, 0);
    std::vector<std::string> names;
    names.reserve(properties.num_entities);
    for (size_t i = 0; i < properties.num_entities; ++i) {
        const size_t at = first + i;
        names.push_back(at < model->strings.size() ? model->strings[at] : std::string());
    }
    auto lists = make_monster_sort_lists(names, properties.max_possible);
    // Both sort lists live under BALANCE with file names chosen by the language; each is replaced
    // and then marked modified.
    const std::string m2n_path = "BALANCE/" + language.sort_lists.m2n;
    const std::string n2m_path = "BALANCE/" + language.sort_lists.n2m;
    project.open_file_in_rom(m2n_path, lanternox_files::FileType::VAL_LIST)->set_list(std::move(lists.m2n));
    project.mark_as_modified(m2n_path);
    project.open_file_in_rom(n2m_path, lanternox_files::FileType::VAL_LIST)->set_list(std::move(lists.n2m));
    project.mark_as_modified(n2m_path);
}

// --- Modification marks -----------------------------------------------------------------------

void MonsterModule::mark_entry(size_t md_index) {
    // Does nothing before load_tree_items has run or when the entry has no valid row; otherwise
    // the mark travels up to the group and root.
    if (item_tree == nullptr) return;
    if (auto row = entry_refs.find(md_index); row != entry_refs.end() && row->second.valid()) {
        item_tree->mark_as_modified(row->second, RecursionType::UP);
    }
}

void MonsterModule::mark_root() {
    if (item_tree != nullptr && root_ref && root_ref->valid()) item_tree->mark_as_modified(*root_ref, RecursionType::UP);
}

void MonsterModule::mark_md_as_modified(size_t md_index) {
    // Monster data edits also mark the string provider modified, so both get saved.
    project.get_string_provider()->mark_as_modified();
    project.mark_as_modified(MONSTER_MD_FILE);
    mark_entry(md_index);
}

void MonsterModule::mark_waza_as_modified(size_t md_index) {
    project.mark_as_modified(WAZA_P_BIN);
    mark_entry(md_index);
}

void MonsterModule::mark_md_evo_as_modified(size_t md_index) {
    project.mark_as_modified(MEVO_FILE);
    mark_entry(md_index);
}

void MonsterModule::mark_tbl_talk_as_modified() {
    // Called only for its side effect: the talk table model is opened, if it was not already,
    // before its file is marked modified.
    tbl_talk();
    project.mark_as_modified(TBL_TALK_FILE);
    mark_root();
}

void MonsterModule::mark_string_as_modified() {
    project.get_string_provider()->mark_as_modified();
    mark_root();
}

// --- Portraits -----------------------------------------------------------------------------------

std::unique_ptr<Gtk::Widget> MonsterModule::get_portrait_view(int64_t md_index) {
    auto portraits = std::dynamic_pointer_cast<portrait::PortraitModule>(project.get_module("portrait"));
    if (!portraits) throw lanternox_files::Error("The portrait module is not loaded.");
    // Portrait indices are one below md indices; an index the portrait module does not support
    // gets a plain label instead of an editor.
    const int64_t portrait_index = md_index - 1;
    if (!portrait::PortraitModule::is_idx_supported(portrait_index)) {
        auto label = std::make_unique<Gtk::Label>(_("This entry has no portraits."));
        label->show();
        return label;
    }
    // The editor reports its changes through this callback, which marks the monster data and the
    // tree row.
    return portraits->get_editor(portrait_index, [this, md_index] { mark_md_as_modified(static_cast<size_t>(md_index)); });
}

std::unique_ptr<Gtk::Widget> MonsterModule::get_sprite_view(int64_t sprite_index, size_t md_index) {
    auto sprites = std::dynamic_pointer_cast<sprite::SpriteModule>(project.get_module("sprite"));
    if (!sprites) throw lanternox_files::Error("The sprite module is not loaded.");
    // Callbacks in order: mark modified, store a new sprite index, read the shadow size and store
    // a shadow size. The two setters change the entry without marking it themselves.
    auto view = sprites->get_monster_sprite_editor(
        sprite_index, [this, md_index] { mark_md_as_modified(md_index); },
        [this, md_index](int64_t new_index) { get_entry(md_index).sprite_index = static_cast<int16_t>(new_index); },
        [this, md_index] { return int{get_entry(md_index).shadow_size}; },
        [this, md_index](int value) {
            auto size = lanternox_files::shadow_size_from_value(value);
            // A value that names no shadow size is logged as a warning and leaves the entry
            // unchanged.
            if (!size) {
                get_logger("lanternox.module.monster")
                    ->warn("Failed to set shadow size: {} names no shadow size.", value);
                return;
            }
            get_entry(md_index).shadow_size = static_cast<uint8_t>(*size);
        });
    // Shows the editor and all of its child widgets before handing it to the caller.
    view->show_all();
    return view;
}

}  // namespace lanternox::monster
