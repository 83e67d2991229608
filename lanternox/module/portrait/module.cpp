/*
 * Opens the ROM's portrait file and serves it to the editors: one editor page per portrait index,
 * one provider per module whose status surfaces are made on the first request for it, and sheet
 * import that writes each image into its slot and marks the file modified. Slot labels come from
 * the face names in the ROM's static data, which are read once and cached in the module.
 */
#include "lanternox/module/portrait/module.h"

#include <gdkmm/screen.h>
#include <gtkmm/widget.h>
#include <spdlog/spdlog.h>

#include <exception>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/modules/module_class.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/module/portrait/portrait_provider.h"
#include "lanternox/module/portrait/widget/portrait_page.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/kao/kao_handler.h"
#include "lanternox_files/kao/spritebot_sheet.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::portrait {

using lanternox_files::_;
using lanternox_files::f;

namespace {

const std::shared_ptr<spdlog::logger>& portrait_module_logger() {
    static const auto instance = get_logger("lanternox.module.portrait");
    return instance;
}

}  // namespace

// kao is declared before provider, so the file is already open when the provider is constructed
// with it.
PortraitModule::PortraitModule(RomProject& rom_project)
    : AbstractModule(rom_project),
      kao(rom_project.open_file_in_rom(PORTRAIT_FILE, lanternox_files::FileType::KAO)),
      provider(std::make_unique<PortraitProvider>(kao)) {}

PortraitModule::~PortraitModule() = default;

const ModuleClass& PortraitModule::module_class() const {
    return ModuleClass::of<PortraitModule>();
}

void PortraitModule::load_tree_items(ItemTree&) {}

std::unique_ptr<Gtk::Widget> PortraitModule::get_editor(int64_t item_id, std::function<void()> modified_callback) {
    return std::unique_ptr<Gtk::Widget>(LxPortraitPortraitPage::create(*this, item_id, std::move(modified_callback)));
}

PortraitProvider& PortraitModule::get_portrait_provider() {
    // The provider's loader and error surfaces are made from the default screen on first use
    // rather than when the module is built.
    if (!provider_initialised) {
        provider->init_loader(Gdk::Screen::get_default());
        provider_initialised = true;
    }
    return *provider;
}

bool PortraitModule::import_sheet(int64_t idx, const std::filesystem::path& fn, bool clear_other_slots,
                                  bool* sheet_read) {
    bool all_stored = true;
    // Cleared first so that every early return leaves it false.
    if (sheet_read != nullptr) *sheet_read = false;
    try {
        // The whole sheet is read before any slot changes; a sheet that fails here jumps to the
        // outer catch with the portraits untouched.
        const auto pairs = lanternox_files::SpriteBotSheet::load(fn, [this](int slot) { return get_portrait_name(slot); });
        if (clear_other_slots) {
            // Slots are emptied only after the sheet was read, so a slot the sheet lacks ends up
            // empty instead of keeping its old portrait.
            for (int slot = 0; slot < lanternox_files::Kao::SUBENTRIES; ++slot) kao->delete_(idx, slot);
        }
        for (const auto& [slot, image] : pairs) {
            try {
                kao->set_from_img(idx, slot, image);
            } catch (const std::exception& err) {
                all_stored = false;
                const std::string name = get_portrait_name(slot);
                portrait_module_logger()->error("Failed importing image '{}'. {}", name, err.what());
                display_error(std::current_exception(),
                              _("Failed importing image ") + "\"" + name + "\":\n" + err.what(),
                              {.error_title = f("Error for '{name}'.", fmt::arg("name", name)), .log = false,
                               .should_report = false});
            }
        }
    } catch (const std::exception& err) {
        portrait_module_logger()->error("Failed importing portraits sheet: {}", err.what());
        display_error(std::current_exception(), f("Failed importing portraits sheet:\n{err}", fmt::arg("err", err.what())),
                      {.error_title = _("Could not import."), .log = false, .should_report = false});
        // A sheet that cannot be read changed nothing, so nothing is marked either.
        return false;
    }
    // Reached whenever the sheet was read, even if some images failed, since the others may have
    // been stored.
    mark_as_modified();
    if (sheet_read != nullptr) *sheet_read = true;
    return all_stored;
}

std::string PortraitModule::get_portrait_name(int slot) {
    // Filled once from the ROM's static data; later calls only look up the map.
    if (face_names.empty()) {
        for (const auto& [id, face] : project.load_rom_data()->script_data.face_names_by_id()) {
            std::string name = face.name;
            for (char& c : name) {
                if (c == '-') c = '_';
            }
            face_names.emplace(id, std::move(name));
        }
    }
    // Two slots per face: slot 5 is face 2 flipped, giving "5: <name of face 2> (flip)"; a face id
    // missing from the map shows as its number, "5: 2 (flip)".
    const int face = slot / 2;
    auto found = face_names.find(face);
    std::string label = std::to_string(slot) + ": " + (found != face_names.end() ? found->second : std::to_string(face));
    if (slot % 2 == 1) label += _(" (flip)");
    return label;
}

void PortraitModule::mark_as_modified() {
    project.mark_as_modified(PORTRAIT_FILE);
}

}  // namespace lanternox::portrait
