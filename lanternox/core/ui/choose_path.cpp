/*
 * Shows a native GTK file chooser built from ChoosePathOptions and returns the chosen path, unless
 * a hook set by set_choose_path_hook answers instead; both functions share one function-local
 * static hook.
 */
#include "lanternox/core/ui/choose_path.h"

#include <gtkmm/filechoosernative.h>
#include <gtkmm/window.h>

namespace lanternox {

namespace {

ChoosePathHook& hook() {
    static ChoosePathHook installed;
    return installed;
}

// OPEN and any value outside the enum fall through to GTK's open action.
Gtk::FileChooserAction chooser_action(ChooseAction action) {
    switch (action) {
        case ChooseAction::SAVE:
            return Gtk::FILE_CHOOSER_ACTION_SAVE;
        case ChooseAction::SELECT_FOLDER:
            return Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER;
        case ChooseAction::OPEN:
            break;
    }
    return Gtk::FILE_CHOOSER_ACTION_OPEN;
}

}  // namespace

std::optional<std::filesystem::path> choose_path(const ChoosePathOptions& options) {
    if (hook()) return hook()(options);
    auto chooser = Gtk::FileChooserNative::create(options.title, chooser_action(options.action), options.accept_label,
                                                  options.cancel_label);
    if (options.parent != nullptr) chooser->set_transient_for(*options.parent);
    if (!options.file.empty()) chooser->set_filename(options.file.string());
    if (!options.name.empty()) chooser->set_current_name(options.name);
    // Each filter function adds its own filters to the chooser, in the order the options list
    // them.
    for (AddFileFilters add : options.filters) add(*chooser.operator->());
    if (chooser->run() != Gtk::RESPONSE_ACCEPT) return std::nullopt;
    const std::string chosen = chooser->get_filename();
    // An accepted chooser can still report no file name; that counts as no choice, like a cancel.
    if (chosen.empty()) return std::nullopt;
    return std::filesystem::path(chosen);
}

void set_choose_path_hook(ChoosePathHook installed) {
    hook() = std::move(installed);
}

}  // namespace lanternox
