/*
 * Asks the user for a patch's parameter values in a modal dialog and reads them back. run() adds
 * an intro and one grid row per parameter, an entry for INTEGER and STRING prefilled by prefill(),
 * or a combo box of options for SELECT, and keeps each control in controls under the parameter's
 * name. After Apply it reads every control again in parameter order; read_integer_setting() turns
 * an INTEGER entry's text into a number.
 */
#include "lanternox/module/patch/controller/param_dialog_controller.h"

#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <charconv>

#include "lanternox/module/patch/controller/patch_canceled_error.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/patch/patch_errors.h"

namespace lanternox::patch {

using lanternox_files::_;
using lanternox_files::Pmd2PatchParameter;
using lanternox_files::Pmd2PatchParameterType;

namespace {

// Names the three types for an error message; a value outside them falls through the switch to its
// number.
std::string type_name(Pmd2PatchParameterType type) {
    switch (type) {
        case Pmd2PatchParameterType::INTEGER:
            return "INTEGER";
        case Pmd2PatchParameterType::STRING:
            return "STRING";
        case Pmd2PatchParameterType::SELECT:
            return "SELECT";
    }
    return std::to_string(static_cast<int>(type));
}

// Prefilled unless the default is absent, zero or empty text.
std::string prefill(const Pmd2PatchParameter& parameter) {
    if (!parameter.default_value || parameter.default_value->empty()) return {};
    if (parameter.type == Pmd2PatchParameterType::INTEGER) {
        const std::string& d = *parameter.default_value;
        // Hex only with "0x" or "0X" and at least one more character: "0x10" gives "16", "0x0" and
        // "0" give an empty entry, and a bare "0x" fails the decimal read and is shown as written.
        bool hex = d.size() > 2 && d[0] == '0' && (d[1] == 'x' || d[1] == 'X');
        int64_t value = 0;
        auto [end, error] = std::from_chars(d.data() + (hex ? 2 : 0), d.data() + d.size(), value, hex ? 16 : 10);
        // Shown in decimal since read_integer_setting() reads only decimal; a default that does
        // not read fully falls to the line below as written.
        if (error == std::errc() && end == d.data() + d.size()) return value == 0 ? std::string() : std::to_string(value);
    }
    return *parameter.default_value;
}

}  // namespace

// Trims the six ASCII blank characters at both ends, then reads one decimal number that must fill
// the rest: " +12 " gives 12, "-7" gives -7, while "+-7", "++7", "12a" and a value beyond int64_t
// give nothing.
std::optional<int64_t> read_integer_setting(const std::string& text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    size_t start = 0, end = text.size();
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    std::string_view digits(text.data() + start, end - start);
    // One sign at most: from_chars takes a '-' of its own, so a '+' must not come before one.
    const bool plus = !digits.empty() && digits.front() == '+';
    if (plus) digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '+' || (plus && digits.front() == '-')) return std::nullopt;
    int64_t value = 0;
    auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
    if (error != std::errc() || stop != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Modal over the parent, with two buttons: Cancel answers RESPONSE_CLOSE and Apply answers
// RESPONSE_APPLY, the only answer run() accepts.
ParamDialogController::ParamDialogController(Gtk::Window& parent_window) : window(std::make_unique<Gtk::Dialog>()) {
    window->set_transient_for(parent_window);
    window->set_attached_to(parent_window);
    window->set_modal(true);
    window->add_button(_("Cancel"), Gtk::RESPONSE_CLOSE);
    window->add_button(_("Apply"), Gtk::RESPONSE_APPLY);
    window->get_action_area()->show();
}

ParamDialogController::~ParamDialogController() = default;

lanternox_files::PatchParameters ParamDialogController::run(
    const std::string& name, const lanternox_files::NamedList<Pmd2PatchParameter>& parameters) {
    window->set_title(_("Settings for the ") + "\"" + name + "\"" + _(" Patch"));
    Gtk::Box* content = window->get_content_area();

    auto* intro = Gtk::manage(new Gtk::Label(_("The patch ") + "\"" + name + "\"" + _(" requires additional configuration:")));
    content->pack_start(*intro, false, false, 10);
    auto* grid = Gtk::manage(new Gtk::Grid());
    grid->set_column_spacing(5);
    grid->set_row_spacing(5);
    content->pack_start(*grid, true, true, 10);

    controls.clear();
    int row = 0;
    for (const Pmd2PatchParameter& parameter : parameters) {
        auto* label = Gtk::manage(new Gtk::Label(_(parameter.label) + ":"));
        label->set_halign(Gtk::ALIGN_START);
        Gtk::Widget* control = nullptr;
        switch (parameter.type) {
            case Pmd2PatchParameterType::INTEGER:
            case Pmd2PatchParameterType::STRING: {
                auto* entry = Gtk::manage(new Gtk::Entry());
                entry->set_text(prefill(parameter));
                entry->set_hexpand(true);
                control = entry;
                break;
            }
            case Pmd2PatchParameterType::SELECT: {
                auto* combo = Gtk::manage(new Gtk::ComboBoxText());
                for (const auto& option : parameter.options) combo->append(option.value, option.label);
                combo->set_active(0);
                control = combo;
                break;
            }
        }
        // control is still null only for a type the switch does not cover, so this error comes
        // before the dialog is shown.
        if (!control) throw PatchParameterTypeError("Unknown parameter type " + type_name(parameter.type));
        grid->attach(*label, 0, row);
        grid->attach(*control, 1, row);
        // With two parameters of the same name the second control replaces the first here, and
        // both are then read from it.
        controls[parameter.name] = control;
        ++row;
    }

    content->show_all();
    const int response = window->run();
    window->hide();
    // Any answer other than Apply, closing the window included, cancels; nothing is read.
    if (response != Gtk::RESPONSE_APPLY) throw PatchCanceledError();

    lanternox_files::PatchParameters values;
    for (const Pmd2PatchParameter& parameter : parameters) {
        // at() finds the name, since the first loop stored every parameter of this same list.
        Gtk::Widget* control = controls.at(parameter.name);
        switch (parameter.type) {
            case Pmd2PatchParameterType::STRING:
                values[parameter.name] = std::string(static_cast<Gtk::Entry*>(control)->get_text());
                break;
            case Pmd2PatchParameterType::INTEGER: {
                // The first entry that does not read stops the run with PatchNotConfiguredError,
                // and no values are returned.
                auto number = read_integer_setting(static_cast<Gtk::Entry*>(control)->get_text());
                if (!number) {
                    const std::string message = _("Invalid values for some settings provided. Please try again.");
                    throw lanternox_files::PatchNotConfiguredError(message, "*", message);
                }
                values[parameter.name] = *number;
                break;
            }
            case Pmd2PatchParameterType::SELECT: {
                // Each option was appended with its value as id, so this finds the option shown as
                // active; an id that matches none throws.
                const std::string id = static_cast<Gtk::ComboBoxText*>(control)->get_active_id();
                bool found = false;
                for (const auto& option : parameter.options) {
                    if (option.value == id) {
                        values[parameter.name] = option.value;
                        found = true;
                        break;
                    }
                }
                if (!found) throw PatchParameterTypeError("Unknown option " + id);
                break;
            }
        }
    }
    return values;
}

}  // namespace lanternox::patch
