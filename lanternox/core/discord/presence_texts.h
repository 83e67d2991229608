#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/core/modules/view_class.h"

namespace lanternox {

class AbstractModule;

// A view as the presence sees it when the main window switched to it.
struct PresenceView {
    AbstractModule& module;
    const OpenView& view;
    // The shown labels from the selected entry up to the root, the selected entry first.
    const std::vector<std::string>& breadcrumbs;
    // What the presence shows in place of a field it cannot read: "Version ..." or the ROM's name.
    const std::string& rom_text;

    // The view's class name ("" when unknown) and item data (null when unknown).
    std::string view_class_name() const;
    const ItemData* item_data() const;
};

// The details and state lines for the main window.
struct PresenceTexts {
    std::string details;
    std::string state;
    friend bool operator==(const PresenceTexts&, const PresenceTexts&) = default;
};

// One line of the text table: the texts for the views of one class, or of any class.
struct PresenceViewTexts {
    std::string view_class{};  // "" matches every view
    std::function<bool(const PresenceView&)> also{};  // a further test of the view, when set
    std::string details{};
    // The state line; nothing (or no function) shows the ROM text.
    std::function<std::optional<std::string>(const PresenceView&)> state{};
};

// The lines of one module class, tried in order; the first that matches the view wins.
struct PresenceModuleTexts {
    std::string module_class;
    std::vector<PresenceViewTexts> views;
};

// The presence's texts for every editor it knows, by module and view class names. An editor that
// is not built yet only needs its line here and, where a line reads fields, PresenceFields on its
// module, page or item record.
const std::vector<PresenceModuleTexts>& presence_text_table();

// The details for a module without lines: Editing in module "<class name>".
std::string generic_details(const std::string& module_class);

// The texts the table gives for the view; the generic details and the ROM text for a module
// without lines, or for a view none of its lines matches.
PresenceTexts describe_view(const PresenceView& shown);

}  // namespace lanternox
