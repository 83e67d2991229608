#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/modules/item_tree_entry_ref.h"

namespace lanternox_files {
class DataCD;
class ValList;
}  // namespace lanternox_files

namespace lanternox::patch {

// Built-in and custom assembly patches and the effect code of items, moves and special processes.
// Its pages reach the patch engine only through the project's create_patcher.
class PatchModule : public AbstractModule {
public:
    static const char* name() { return "patch"; }
    static const char* class_name() { return "PatchModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 10; }

    static constexpr const char* SP_EFFECTS = "BALANCE/process.bin";
    static constexpr const char* MOVE_EFFECTS = "BALANCE/waza_cd.bin";
    static constexpr const char* ITEM_EFFECTS = "BALANCE/item_cd.bin";
    static constexpr const char* METRONOME_POOL = "BALANCE/metrono.bin";

    explicit PatchModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    // The "Patches" root (a status page), with "ASM" and "C / Rust" below it.
    void load_tree_items(ItemTree& item_tree) override;

    bool has_sp_effects() const;
    bool has_item_effects() const;
    bool has_move_effects() const;
    bool has_metronome_pool() const;

    // The tables from the project's cache: the same model for every caller while the project lives.
    std::shared_ptr<lanternox_files::DataCD> get_sp_effects();
    std::shared_ptr<lanternox_files::DataCD> get_item_effects();
    std::shared_ptr<lanternox_files::DataCD> get_move_effects();
    std::shared_ptr<lanternox_files::ValList> get_metronome_pool();

    // Mark the file and its tree entry modified upwards. The pool has no entry of its own and
    // marks "Move Effects". Until a table's entry is in the tree its marks go to the root.
    void mark_sp_effects_as_modified();
    void mark_item_effects_as_modified();
    void mark_move_effects_as_modified();
    void mark_metronome_pool_as_modified();
    // Marks the whole project modified without naming a file, so the next save writes the ROM
    // that patches changed in place, and the "ASM" entry.
    void mark_asm_patches_as_modified();

private:
    void mark_entry(const std::optional<ItemTreeEntryRef>& entry);

    ItemTree* item_tree = nullptr;
    // The entries of the pages below the root, kept for the marks once they are added.
    std::optional<ItemTreeEntryRef> root_entry;
    std::optional<ItemTreeEntryRef> asm_entry;
    std::optional<ItemTreeEntryRef> sp_effects_entry;
    std::optional<ItemTreeEntryRef> item_effects_entry;
    std::optional<ItemTreeEntryRef> move_effects_entry;
};

}  // namespace lanternox::patch
