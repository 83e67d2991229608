/*
 * Builds the "Text Strings" branch of the item tree and answers the string pages' requests to the
 * project. load_tree_items adds a status-page root and one child per language in the ROM data's
 * string index, and keeps each child's reference keyed by the language's file name.
 * mark_as_modified later uses that map and the stored tree pointer to flag the matching entry.
 * String files are opened through the project under the message directory with the static data's
 * encoding, and the encoding and the block list come from the same loaded ROM data. Until
 * load_tree_items has run, mark_as_modified marks only the project.
 */
#include "lanternox/module/strings/module.h"

#include <gtkmm/widget.h>

#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/modules/view_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/widget/status_page.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/module/strings/language_item.h"
#include "lanternox/module/strings/widget/strings_page.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/str/str_handler.h"

namespace lanternox::strings {

using lanternox_files::_;

namespace {

// The same symbolic icon is used for the root and for every language entry.
constexpr const char* STRING_ICON = "lanternox-e-string-symbolic";

const ViewClass& strings_page_view() {
    // A function-local static, so the view class is built once on first use and every language
    // entry points at the same object.
    static const ViewClass view = ViewClass::page<LxStringsStringsPage, StringsModule>();
    return view;
}

}  // namespace

StringsModule::StringsModule(RomProject& rom_project) : AbstractModule(rom_project) {}

const ModuleClass& StringsModule::module_class() const {
    return ModuleClass::of<StringsModule>();
}

void StringsModule::load_tree_items(ItemTree& tree) {
    // Drops references from any earlier tree, so a second load never maps a file name to an entry
    // of a tree that is gone.
    tree_entries.clear();
    const ItemTreeEntryRef root = tree.add_entry(
        nullptr, {
                     .icon = STRING_ICON,
                     .name = _("Text Strings"),
                     .module = this,
                     .view_class = &LxStatusPage::view_class(),
                     .item_data = ItemData(std::make_shared<LxStatusPageData>(
                         "lanternox-illust-text", _("Text Strings"),
                         _("This section lets you edit the text strings in the game. Please note that some of these "
                           "strings can also be edited in other places in the UI (eg. the Pokémon names under "
                           "Pokémon).") +
                             "\n" + _("Not included are the strings of the game's scripts."))),
                 });
    // Entries follow the order of the string index. Two languages with the same file name leave
    // only the later entry in the map, so only that entry gets marked later.
    for (const auto& language : project.load_rom_data()->string_index_data.languages) {
        tree_entries.insert_or_assign(
            language.filename, tree.add_entry(root, {
                                                        .icon = STRING_ICON,
                                                        .name = language.name_localized,
                                                        .module = this,
                                                        .view_class = &strings_page_view(),
                                                        .item_data = ItemData(std::make_shared<LanguageItem>(language)),
                                                    }));
    }
    // Stored only after every entry exists; mark_as_modified uses a null pointer to tell that no
    // tree has been built yet.
    item_tree = &tree;
}

std::shared_ptr<lanternox_files::Str> StringsModule::get_string_file(const std::string& filename) {
    lanternox_files::HandlerOptions options;
    options.string_encoding = string_encoding();
    // The path is the message directory, a slash and the bare file name, so a page passes only the
    // name its LanguageItem carries.
    return project.open_file_in_rom(std::string(StringProvider::MESSAGE_DIR) + "/" + filename,
                                    lanternox_files::FileType::STR, options);
}

std::string StringsModule::string_encoding() {
    return project.load_rom_data()->string_encoding;
}

std::vector<lanternox_files::Pmd2StringBlock> StringsModule::string_blocks() {
    const auto& blocks = project.load_rom_data()->string_index_data.string_blocks;
    // Returns a copy, so a caller that sorts or extends the list leaves the static data untouched.
    return {blocks.begin(), blocks.end()};
}

void StringsModule::mark_as_modified(const std::string& filename) {
    project.mark_as_modified(std::string(StringProvider::MESSAGE_DIR) + "/" + filename);
    if (item_tree == nullptr) return;
    auto entry = tree_entries.find(filename);
    // A reference from the map can be checked for validity here, and only a valid one is marked.
    if (entry != tree_entries.end() && entry->second.valid()) {
        item_tree->mark_as_modified(entry->second, RecursionType::UP);
    }
}

std::optional<DebuggingInfo> StringsModule::collect_debugging_info(const OpenView&) {
    return std::nullopt;
}

}  // namespace lanternox::strings
