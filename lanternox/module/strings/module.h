#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"
#include "lanternox/core/modules/item_tree_entry_ref.h"
#include "lanternox_files/static_data/pmd2_string_block.h"

namespace lanternox_files {
class Str;
}

namespace lanternox::strings {

// The game's text strings: a "Text Strings" branch with one entry per language, whose page edits
// that language's string file (MESSAGE/<file name>). The models come from the project's cache, so
// every editor that opens the same file (the string provider, the item and move pages ...) works
// on the same object.
class StringsModule : public AbstractModule {
public:
    static const char* name() { return "strings"; }
    static const char* class_name() { return "StringsModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 30; }

    explicit StringsModule(RomProject& rom_project);
    const ModuleClass& module_class() const override;
    void load_tree_items(ItemTree& item_tree) override;

    // The string file MESSAGE/<filename>, opened with the static data's string encoding as the
    // string provider opens it: whichever editor comes first, the file reads and saves the same.
    std::shared_ptr<lanternox_files::Str> get_string_file(const std::string& filename);
    // The static data's string encoding, which every text of the files must fit.
    std::string string_encoding();
    // The named blocks of the string files, in the static data's order.
    std::vector<lanternox_files::Pmd2StringBlock> string_blocks();
    // Marks MESSAGE/<filename> modified in the project and then, once the tree exists, the
    // language's entry upwards.
    void mark_as_modified(const std::string& filename);

    // Crash reports get no string data from this module.
    std::optional<DebuggingInfo> collect_debugging_info(const OpenView& open_view) override;

private:
    ItemTree* item_tree = nullptr;
    std::map<std::string, ItemTreeEntryRef> tree_entries;  // by the language's file name
};

}  // namespace lanternox::strings
