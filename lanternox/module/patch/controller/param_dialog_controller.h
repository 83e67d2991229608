#pragma once

#include <map>
#include <memory>
#include <string>

#include "lanternox_files/patch/patcher.h"
#include "lanternox_files/static_data/named_list.h"
#include "lanternox_files/static_data/pmd2_patch_parameter.h"

namespace Gtk {
class Dialog;
class Widget;
class Window;
}  // namespace Gtk

namespace lanternox::patch {

// Asks the values of a patch's parameters in a modal dialog built from the static data. Made for
// one patch, run once.
class ParamDialogController {
public:
    explicit ParamDialogController(Gtk::Window& parent_window);
    ~ParamDialogController();
    ParamDialogController(const ParamDialogController&) = delete;
    ParamDialogController& operator=(const ParamDialogController&) = delete;

    // The values by parameter name: whole numbers for INTEGER, texts for STRING, the chosen
    // option's value for SELECT. PatchCanceledError unless the user applies;
    // PatchNotConfiguredError for a number that does not read; PatchParameterTypeError for a
    // parameter the dialog cannot show or an option it does not know.
    lanternox_files::PatchParameters run(const std::string& name,
                                         const lanternox_files::NamedList<lanternox_files::Pmd2PatchParameter>& parameters);

    // The dialog, for tests that drive it.
    Gtk::Dialog& dialog() { return *window; }

private:
    std::unique_ptr<Gtk::Dialog> window;
    std::map<std::string, Gtk::Widget*> controls;  // owned by the dialog's widget tree
};

// The text of an INTEGER entry as a whole number: decimal, an optional sign, blanks around it.
std::optional<int64_t> read_integer_setting(const std::string& text);

}  // namespace lanternox::patch
