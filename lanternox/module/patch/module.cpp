/*
 * Builds the patch section of the project's item tree and gives the section's pages the four
 * balance tables that hold effect code and the metronome pool. load_tree_items keeps the tree and
 * the entries it adds. Each mark method marks the project file modified and then hands one of
 * those entries to mark_entry. mark_entry does nothing before load_tree_items has run, and falls
 * back to the root entry when the given entry is empty or no longer valid. The has and get methods
 * pass their fixed file path to the project.
 */
#include "lanternox/module/patch/module.h"

#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/widget/status_page.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/module/patch/widget/asm_page.h"
#include "lanternox/module/patch/widget/effects_page.h"
#include "lanternox/module/patch/widget/quelt_page.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/data_cd/data_cd.h"
#include "lanternox_files/monster/val_list.h"

namespace lanternox::patch {

using lanternox_files::_;

namespace {

// Shared by the root, "ASM" and "C / Rust" entries; the effect entries use their own icons.
constexpr const char* PATCH_ICON = "lanternox-e-patch-symbolic";

// The tree entries store the address of this view, so it is a function-local static: it is built
// on the first call and the same object is returned for as long as the program runs.
const ViewClass& asm_page_view() {
    static const ViewClass view = ViewClass::page<LxPatchAsmPage, PatchModule>();
    return view;
}

// Each page type gets its own static, so the three instantiations below give the special process,
// item and move effect entries three distinct views.
template <typename Page>
const ViewClass& effects_page_view() {
    static const ViewClass view = ViewClass::page<Page, PatchModule>();
    return view;
}

const ViewClass& quelt_page_view() {
    static const ViewClass view = ViewClass::page<LxPatchQueltPage, PatchModule>();
    return view;
}

}  // namespace

PatchModule::PatchModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& PatchModule::module_class() const {
    return ModuleClass::of<PatchModule>();
}

// The tree pointer is what mark_entry tests, so marks made before this call change only the
// project's files.
void PatchModule::load_tree_items(ItemTree& tree) {
    item_tree = &tree;
    const std::string description =
        _("In this section you can apply built-in ASM patches, your own ASM patches and custom") + "\n" +
        _("item-, move- and special process effects written in Assembler.") + "\n\n" +
        _("You will also find information on how to write your own") + "\n" +
        _("patches and effects in the C and Rust programming languages.");
    // The null parent makes this a top-level entry. It shows a status page built from an
    // illustration name, the title and the translated description above.
    root_entry = tree.add_entry(
        nullptr, {
                     .icon = PATCH_ICON,
                     .name = _("Patches"),
                     .module = this,
                     .view_class = &LxStatusPage::view_class(),
                     .item_data = ItemData(std::make_shared<LxStatusPageData>("lanternox-illust-patch", _("Patches"),
                                                                              description)),
                 });
    asm_entry = tree.add_entry(*root_entry, {
                                                .icon = PATCH_ICON,
                                                .name = _("ASM"),
                                                .module = this,
                                                .view_class = &asm_page_view(),
                                                .item_data = 0,
                                            });
    // The three effect entries hang below "ASM", not below the root, so marking one of them
    // upwards also marks "ASM" and "Patches".
    sp_effects_entry = tree.add_entry(*asm_entry, {
                                                     .icon = "lanternox-e-special-symbolic",
                                                     .name = _("Special Process Effects"),
                                                     .module = this,
                                                     .view_class = &effects_page_view<LxPatchSPEffectsPage>(),
                                                     .item_data = 0,
                                                 });
    item_effects_entry = tree.add_entry(*asm_entry, {
                                                       .icon = "lanternox-e-item-symbolic",
                                                       .name = _("Item Effects"),
                                                       .module = this,
                                                       .view_class = &effects_page_view<LxPatchItemEffectsPage>(),
                                                       .item_data = 0,
                                                   });
    move_effects_entry = tree.add_entry(*asm_entry, {
                                                       .icon = "lanternox-e-move-symbolic",
                                                       .name = _("Move Effects"),
                                                       .module = this,
                                                       .view_class = &effects_page_view<LxPatchMoveEffectsPage>(),
                                                       .item_data = 0,
                                                   });
    // Not kept in a member: no mark method targets the "C / Rust" entry.
    tree.add_entry(*root_entry, {
                                    .icon = PATCH_ICON,
                                    .name = _("C / Rust"),
                                    .module = this,
                                    .view_class = &quelt_page_view(),
                                    .item_data = 0,
                                });
}

bool PatchModule::has_sp_effects() const {
    // Each has method only asks the project whether the fixed path exists, so a page can test this
    // before calling the matching get method.
    return project.file_exists(SP_EFFECTS);
}

bool PatchModule::has_item_effects() const {
    return project.file_exists(ITEM_EFFECTS);
}

bool PatchModule::has_move_effects() const {
    return project.file_exists(MOVE_EFFECTS);
}

bool PatchModule::has_metronome_pool() const {
    return project.file_exists(METRONOME_POOL);
}

std::shared_ptr<lanternox_files::DataCD> PatchModule::get_sp_effects() {
    // The file type tells the project which model to open the path as: DATA_CD for the three
    // effect tables, VAL_LIST for the pool.
    return project.open_file_in_rom(SP_EFFECTS, lanternox_files::FileType::DATA_CD);
}

std::shared_ptr<lanternox_files::DataCD> PatchModule::get_item_effects() {
    return project.open_file_in_rom(ITEM_EFFECTS, lanternox_files::FileType::DATA_CD);
}

std::shared_ptr<lanternox_files::DataCD> PatchModule::get_move_effects() {
    return project.open_file_in_rom(MOVE_EFFECTS, lanternox_files::FileType::DATA_CD);
}

std::shared_ptr<lanternox_files::ValList> PatchModule::get_metronome_pool() {
    return project.open_file_in_rom(METRONOME_POOL, lanternox_files::FileType::VAL_LIST);
}

// Example: a mark made before load_tree_items returns here at once; one made after, with an entry
// that is unset or invalid, lands on the root instead.
void PatchModule::mark_entry(const std::optional<ItemTreeEntryRef>& entry) {
    if (!item_tree) return;
    // Both operands are lvalues of the same type, so target refers to one of this object's
    // members, not to a temporary copy.
    const std::optional<ItemTreeEntryRef>& target = entry && entry->valid() ? entry : root_entry;
    if (target && target->valid()) item_tree->mark_as_modified(*target, RecursionType::UP);
}

void PatchModule::mark_sp_effects_as_modified() {
    project.mark_as_modified(SP_EFFECTS);
    mark_entry(sp_effects_entry);
}

void PatchModule::mark_item_effects_as_modified() {
    project.mark_as_modified(ITEM_EFFECTS);
    mark_entry(item_effects_entry);
}

void PatchModule::mark_move_effects_as_modified() {
    project.mark_as_modified(MOVE_EFFECTS);
    mark_entry(move_effects_entry);
}

void PatchModule::mark_metronome_pool_as_modified() {
    project.mark_as_modified(METRONOME_POOL);
    // The pool has no tree entry of its own, so its mark is shown on "Move Effects".
    mark_entry(move_effects_entry);
}

void PatchModule::mark_asm_patches_as_modified() {
    // No file name is given because patches change the ROM in place; forcing the whole project as
    // modified makes the next save write it.
    project.force_mark_as_modified();
    mark_entry(asm_entry);
}

}  // namespace lanternox::patch
