// The entry page's names: the item and entity name maps with their completions, the combo stores,
// and the name and category rows of each language.
#include "lanternox/module/monster/widget/monster_page.h"

#include <fmt/format.h>
#include <gtkmm/builder.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>

#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "lanternox/core/errors/display_error.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/monster/module.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/md/gender.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/md/shadow_size.h"
#include "lanternox_files/monster/monster_enums.h"
#include "lanternox_files/str/str.h"

namespace lanternox::monster {

using lanternox_files::_;

namespace {

// Number of name and category rows in the page template (entry_lang1 up to entry_lang5); languages
// past that count get no row.
constexpr size_t PAGE_LANGUAGE_ROWS = 5;
// Abilities from this number on have no name in the game's texts.
constexpr int PAGE_FIRST_UNUSED_ABILITY = 124;

// The identifier "PHASE_THROUGH_WALLS" as "Phase through walls".
std::string identifier_label(const char* identifier) {
    // Only ASCII letters change case: the first character is raised, every later one lowered, and
    // underscores become spaces.
    std::string label = identifier;
    for (size_t i = 0; i < label.size(); ++i) {
        char& c = label[i];
        if (c == '_') c = ' ';
        else if (i == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (i > 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return label;
}

std::string member_label(const lanternox_files::EnumMember& member) {
    // A nonempty print name wins; otherwise the identifier is made readable.
    if (member.print_name != nullptr && *member.print_name != '\0') return member.print_name;
    return identifier_label(member.identifier);
}
}  // namespace

// In expanded mode each entry reads strings at its own md index; otherwise the index comes from
// md_index_base, so entries with the same base read the same strings.
size_t LxMonsterMonsterPage::string_index_of(const lanternox_files::MdEntry& e) const {
    return expanded ? e.md_index : e.md_index_base();
}

std::string LxMonsterMonsterPage::name_at(size_t string_index) {
    return strings->get_value(StringType::POKEMON_NAMES, string_index);
}

// Fills item_names with exactly MAX_ITEMS labels of the form "Name (#0042)". The block is read
// once, and ids past its end are asked for one by one.
void LxMonsterMonsterPage::build_item_names() {
    item_names.reserve(MAX_ITEMS);
    const auto all = strings->get_all(StringType::ITEM_NAMES);
    for (int id = 0; id < MAX_ITEMS; ++id) {
        const std::string name = static_cast<size_t>(id) < all.size()
                                     ? all[static_cast<size_t>(id)]
                                     : strings->get_value(StringType::ITEM_NAMES, static_cast<size_t>(id));
        item_names.push_back(fmt::format("{} (#{:04})", name, id));
    }
}

// Labels every entry except entry 0 as "Name (Gender) (#0003)", keeps the labels by md index in
// entity_names and hands the list to the module's shared store for the entity completion. Names
// are read at the string index, so in unexpanded mode entries that share a base show the same
// name.
void LxMonsterMonsterPage::build_entity_names() {
    const auto& md = *module.monster_md;
    const auto names = strings->get_all(StringType::POKEMON_NAMES);
    std::vector<std::string> texts;
    texts.reserve(md.size());
    for (size_t i = 1; i < md.size(); ++i) {
        const auto& e = md.at(i);
        const size_t at = string_index_of(e);
        const std::string name = at < names.size() ? names[at] : name_at(at);
        const auto gender = lanternox_files::gender_from_value(e.gender);
        texts.push_back(
            fmt::format("{} ({}) (#{:04})", name, gender ? lanternox_files::gender_print_name(*gender) : "?", i));
        // Indices rise through the loop, so hinting at the end inserts each label in constant
        // time.
        entity_names.emplace_hint(entity_names.end(), i, texts.back());
    }
    builder_get_assert<Gtk::EntryCompletion>(builder, "completion_entities")
        ->set_model(module.entity_name_store.get(std::move(texts)));
}

// Captions and connects one row per known language, in provider order, and disables the template
// rows beyond that count. The disabled rows all come last, so the index into language_rows is
// always the row number minus one.
void LxMonsterMonsterPage::init_language_rows() {
    const auto languages = strings->get_languages();
    const std::string current = strings->get_language().name;
    for (size_t row = 1; row <= PAGE_LANGUAGE_ROWS; ++row) {
        auto* name_entry = builder_get_assert<Gtk::Entry>(builder, fmt::format("entry_lang{}", row));
        auto* category_entry = builder_get_assert<Gtk::Entry>(builder, fmt::format("entry_lang{}_cat", row));
        auto* name_label = builder_get_assert<Gtk::Label>(builder, fmt::format("label_lang{}", row));
        auto* category_label = builder_get_assert<Gtk::Label>(builder, fmt::format("label_lang{}_cat", row));
        if (row > languages.size()) {
            name_label->set_text("");
            category_label->set_text("");
            name_entry->set_sensitive(false);
            category_entry->set_sensitive(false);
            continue;
        }
        const auto& language = languages[row - 1];
        const std::string caption = _(language.name_localized) + ":";
        name_label->set_text(caption);
        category_label->set_text(caption);
        language_rows.push_back({language, name_entry, category_entry});
        const size_t index = language_rows.size() - 1;
        // The handlers capture the index, not the row, so they still find their row after later
        // push_backs move language_rows.
        name_entry->signal_changed().connect([this, index] { on_name_changed(index); });
        category_entry->signal_changed().connect([this, index] { on_category_changed(index); });
    }
    // The first row of the current language is the page's own (languages may share a name).
    for (size_t i = 0; i < language_rows.size(); ++i) {
        if (language_rows[i].language.name == current) {
            // own_row is one-based, like the row numbers; when no language has the current name,
            // this loop leaves it untouched.
            own_row = static_cast<int>(i) + 1;
            break;
        }
    }
}

// Fills the combo box stores from the enums and the string blocks. Each store holds an int value
// in column 0 and a label in column 1.
void LxMonsterMonsterPage::init_stores() {
    auto fill = [this](const char* store_id, const std::vector<std::pair<int, std::string>>& rows) {
        auto store = builder_get_assert<Gtk::ListStore>(builder, store_id);
        // A missing store means the template does not match this code, so this throws instead of
        // continuing.
        if (!store) throw std::logic_error(std::string("The monster page template has no store ") + store_id + ".");
        // Each row goes in whole: the combo boxes showing the store handle one insertion per row
        // instead of an insertion and two changes.
        for (const auto& [value, label] : rows) {
            gtk_list_store_insert_with_values(store->gobj(), nullptr, -1, 0, value, 1, label.c_str(), -1);
        }
    };
    auto members = [](std::span<const lanternox_files::EnumMember> list) {
        std::vector<std::pair<int, std::string>> rows;
        for (const auto& m : list) rows.emplace_back(m.value, member_label(m));
        return rows;
    };
    using namespace lanternox_files;
    std::vector<std::pair<int, std::string>> genders, shadows;
    // Counts up from 0 until the first value without a gender, so only a gapless run of values
    // starting at 0 is listed; the shadow sizes are listed the same way.
    for (int v = 0; auto g = gender_from_value(v); ++v) genders.emplace_back(v, gender_print_name(*g));
    for (int v = 0; auto s = shadow_size_from_value(v); ++v) shadows.emplace_back(v, shadow_size_print_name(*s));
    fill("store_gender", genders);
    fill("store_shadow_size", shadows);
    fill("store_movement_type", members(members_of<MovementType>()));
    fill("store_iq_group", members(members_of<IQGroup>()));
    fill("store_evo_method", members(members_of<EvolutionMethod>()));
    fill("store_evo_param2", members(members_of<AdditionalRequirement>()));
    fill("store_idle_anim", members(members_of<IdleAnimType>()));

    std::vector<std::pair<int, std::string>> types;
    for (const auto& m : members_of<PokeType>()) {
        // Type labels come from the type name block, at the enum value.
        types.emplace_back(m.value, strings->get_value(StringType::TYPE_NAMES, static_cast<size_t>(m.value)));
    }
    fill("store_types", types);
    std::vector<std::pair<int, std::string>> abilities;
    const auto ability_names = strings->get_all(StringType::ABILITY_NAMES);
    for (const auto& m : members_of<Ability>()) {
        // Values below the limit take their name from the ability block; value 124 and up show as
        // "Unused 0x7c" and so on.
        if (m.value < PAGE_FIRST_UNUSED_ABILITY) {
            const auto at = static_cast<size_t>(m.value);
            abilities.emplace_back(m.value, at < ability_names.size()
                                                ? ability_names[at]
                                                : strings->get_value(StringType::ABILITY_NAMES, at));
        } else {
            abilities.emplace_back(m.value, fmt::format("{} 0x{:x}", _("Unused"), m.value));
        }
    }
    fill("store_abilities", abilities);
}

// Stores text as the current entry's string in one block of one language's string file. Returns
// false on any failure, after an error dialog unless the page is still loading, so that callers
// skip their follow-up work.
bool LxMonsterMonsterPage::write_name_string(const LanguageRow& row, StringType block, const std::string& text) {
    try {
        auto model = strings->get_model(row.language);
        // Checked against the block: an entry without a string of its own there must not
        // overwrite a string of the next block.
        const size_t at = strings->get_index_in_block(block, string_index_of(entry));
        if (at >= model->strings.size()) {
            throw lanternox_files::UserValueError(
                fmt::format("The string file of {} has no string {}.", row.language.name, at));
        }
        // Only the model in memory changes here; callers mark the page as modified afterwards.
        model->strings[at] = text;
        return true;
    } catch (...) {
        // While the page fills itself the text is the one it read: nothing to tell.
        if (!loading) display_failure(std::current_exception(), _("Error changing the name or category."));
        return false;
    }
}

// A successful write refreshes that language's sort lists. For the page's own language it also
// refreshes the id label and the tree entry of item_id. Both refreshes are skipped while loading.
void LxMonsterMonsterPage::on_name_changed(size_t index) {
    const auto& row = language_rows[index];
    const std::string text = row.name->get_text().raw();
    if (!write_name_string(row, StringType::POKEMON_NAMES, text)) return;
    if (!loading) module.update_monster_sort_lists(row.language);
    if (static_cast<int>(index) + 1 == own_row) {
        set_id_label_name(text);
        if (!loading) module.refresh(static_cast<size_t>(item_id));
    }
    mark_as_modified();
}

void LxMonsterMonsterPage::on_category_changed(size_t index) {
    const auto& row = language_rows[index];
    // Unlike a name change, a category change triggers no sort list or label refresh here.
    if (!write_name_string(row, StringType::POKEMON_CATEGORIES, row.category->get_text().raw())) return;
    mark_as_modified();
}

}  // namespace lanternox::monster
