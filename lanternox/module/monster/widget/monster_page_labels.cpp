// The entry page's computed labels: the id, the family references and the chest chances.
#include "lanternox/module/monster/widget/monster_page.h"

#include <fmt/format.h>
#include <gtkmm/builder.h>
#include <gtkmm/label.h>

#include <array>
#include <optional>
#include <string>

#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/monster/module.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/md/gender.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/monster/monster_enums.h"

namespace lanternox::monster {

using lanternox_files::_;

// Shows the entry's own id as four digits after a dollar sign, then the name: item_id 25 and name
// "Abc" give "$0025: Abc".
void LxMonsterMonsterPage::set_id_label_name(const std::string& name) {
    label_id_name->set_text(fmt::format("${:04}: {}", item_id, name));
}

// Describes the entry at md_index for the family labels, or returns nothing when the index is
// negative, past the loaded data or past the file type's entity count. The number shown is the
// string index of the referenced entry, prefixed with $ in expanded mode and # otherwise, and the
// name is read at that same index.
std::optional<std::string> LxMonsterMonsterPage::family_reference(int64_t md_index) {
    const auto& md = *module.monster_md;
    const auto num_entities = static_cast<int64_t>(lanternox_files::FileType::MD.properties().num_entities);
    if (md_index < 0 || md_index >= static_cast<int64_t>(md.size()) || md_index > num_entities) return std::nullopt;
    const auto& referenced = md.at(static_cast<size_t>(md_index));
    const size_t shown = string_index_of(referenced);
    return fmt::format("{}{:04}: {}", expanded ? "$" : "#", shown, name_at(shown));
}

// Explains the first evolution parameter from its entry text, according to the evolution method:
// an item name for ITEMS, a family reference for RECRUITED.
void LxMonsterMonsterPage::update_param_label() {
    auto* label = builder_get_assert<Gtk::Label>(builder, "label_param");
    const int method = static_cast<int>(entry.evo_method);
    // Failures are the ordinary case while the page fills itself: no exceptions for them.
    std::optional<std::string> text = std::string();
    try {
        const std::string param_text = text_of("entry_evo_param1");
        if (method == static_cast<int>(lanternox_files::EvolutionMethod::ITEMS)) {
            const auto id = parse_number(param_text);
            // Only ids in [0, MAX_ITEMS) get a name; a negative id or one past the limit gives the
            // prompt.
            text = id && *id >= 0 && *id < MAX_ITEMS
                       ? std::optional(fmt::format(
                             "#{:03}: {}", *id, strings->get_value(StringType::ITEM_NAMES, static_cast<size_t>(*id))))
                       : std::nullopt;
        } else if (method == static_cast<int>(lanternox_files::EvolutionMethod::RECRUITED)) {
            const auto index = parse_number(param_text);
            text = index ? family_reference(*index) : std::nullopt;
        }
    } catch (const std::exception&) {
        // Any exception while reading or formatting also gives the prompt.
        text.reset();
    }
    label->set_text(text ? *text : _("??? Enter a valid parameter (#)"));
}

// Works like the RECRUITED case of the parameter label, read from the base form entry; empty or
// unreadable text gives the prompt.
void LxMonsterMonsterPage::update_base_form_label() {
    std::optional<std::string> text;
    try {
        if (auto index = parse_number(text_of("entry_base_form_index"))) text = family_reference(*index);
    } catch (const std::exception&) {
        text.reset();
    }
    builder_get_assert<Gtk::Label>(builder, "label_base_form_index")
        ->set_text(text ? *text : _("??? Enter a valid Base ID (#)"));
}

void LxMonsterMonsterPage::update_pre_evo_label() {
    std::optional<std::string> text;
    try {
        const auto& md = *module.monster_md;
        auto index = parse_number(text_of("entry_pre_evo_index"));
        // Checked against the loaded data only, unlike family_reference. The label always shows $
        // and the entry index itself, while the name comes from the referenced entry's string
        // index.
        if (index && *index >= 0 && *index < static_cast<int64_t>(md.size())) {
            const auto& referenced = md.at(static_cast<size_t>(*index));
            const auto gender = lanternox_files::gender_from_value(referenced.gender);
            // Only the first character of the gender name goes in the parentheses; an unknown
            // gender value shows "?".
            const char* letter = gender ? lanternox_files::gender_name(*gender) : "?";
            text = fmt::format("${:04}: {} ({})", *index, name_at(string_index_of(referenced)), letter[0]);
        }
    } catch (const std::exception&) {
        text.reset();
    }
    builder_get_assert<Gtk::Label>(builder, "label_pre_evo_index")
        ->set_text(text ? *text : _("??? Enter a valid Entry ID ($)"));
}

// Turns the four chest drop weights into percentages of their sum. Weights 1, 3, 0, 0 give 25.00%,
// 75.00%, 0.00% and 0.00%.
void LxMonsterMonsterPage::update_chance_labels() {
    static const char* const ENTRIES[] = {"entry_unk27", "entry_unk28", "entry_unk29", "entry_unk30"};
    static const char* const LABELS[] = {"label_chance_no_drop", "label_chance_normal_items", "label_chance_exclusive1",
                                         "label_chance_exclusive2"};
    std::array<std::string, 4> texts;
    texts.fill("???");
    try {
        // A first weight of 0 counts as 1, and the other three as 0 without being read.
        std::array<int64_t, 4> weights{1, 0, 0, 0};
        bool numbers = true;
        for (size_t i = 0; i < 4 && numbers; ++i) {
            const auto value = parse_number(text_of(ENTRIES[i]));
            if (!value)
                numbers = false;
            else if (i == 0 && *value == 0)
                break;
            else
                weights[i] = *value;
        }
        long double sum = 0;
        for (int64_t w : weights) sum += static_cast<long double>(w);
        if (numbers && sum != 0) {
            for (size_t i = 0; i < 4; ++i) {
                texts[i] =
                    fmt::format("{:.2f}%", static_cast<double>(static_cast<long double>(weights[i]) / sum * 100));
            }
        }
    } catch (const std::exception&) {
        // A weight beyond 64 bits: "???" as for any other weight that is no number.
    }
    for (size_t i = 0; i < 4; ++i) builder_get_assert<Gtk::Label>(builder, LABELS[i])->set_text(texts[i]);
}

}  // namespace lanternox::monster
