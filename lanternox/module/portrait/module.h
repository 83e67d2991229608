#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lanternox/core/modules/abstract_module.h"

namespace Gtk {
class Widget;
}

namespace lanternox_files {
class Kao;
}

namespace lanternox::portrait {

class PortraitProvider;

inline constexpr const char* PORTRAIT_FILE = "FONT/kaomado.kao";

// The monsters' portraits (FONT/kaomado.kao). A portrait index is a monster data index minus one;
// each has SUBENTRIES slots, face k in slot 2k and flipped in 2k + 1. The module adds no tree
// entries: the monster page shows its editor of one index, and other editors draw portraits
// through its provider. Main thread only.
class PortraitModule : public AbstractModule {
public:
    static const char* name() { return "portrait"; }
    static const char* class_name() { return "PortraitModule"; }
    static std::vector<std::string> depends_on() { return {}; }
    static int sort_order() { return 0; }

    // Opens the portrait file; a ROM without one fails to load.
    explicit PortraitModule(RomProject& rom_project);
    ~PortraitModule() override;
    const ModuleClass& module_class() const override;

    std::shared_ptr<lanternox_files::Kao> kao;

    void load_tree_items(ItemTree& item_tree) override;
    // A new editor of portrait index `item_id` (the caller owns it). `modified_callback` runs
    // after each change the page makes.
    std::unique_ptr<Gtk::Widget> get_editor(int64_t item_id, std::function<void()> modified_callback);
    // The project's provider; the first call makes its loader and error surfaces from the default
    // screen's icon theme.
    PortraitProvider& get_portrait_provider();
    static bool is_idx_supported(int64_t idx) { return idx >= 0; }
    // Replaces the portraits of `idx` by those of the sheet `fn` (with `clear_other_slots`, slots
    // the sheet leaves empty end up empty). A sheet that cannot be read shows "Could not import."
    // and changes nothing; each image that does not fit shows its own error and the others are
    // stored. Marks the file modified once the sheet was read. True when the sheet was read and
    // every image stored.
    // `sheet_read`, when given, tells whether the sheet could be read at all (and the file was marked).
    bool import_sheet(int64_t idx, const std::filesystem::path& fn, bool clear_other_slots = true,
                      bool* sheet_read = nullptr);
    // "<slot>: <face name>", "-" shown as "_", odd slots with " (flip)".
    std::string get_portrait_name(int slot);
    void mark_as_modified();

private:
    std::unique_ptr<PortraitProvider> provider;
    bool provider_initialised = false;
    // Face id -> name as shown ("-" as "_"), read from the static data on first use.
    std::map<int, std::string> face_names;
};

}  // namespace lanternox::portrait
