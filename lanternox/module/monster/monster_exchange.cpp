/*
 * Gathers one monster's forms, names, learnsets, level-up data, portraits, personalities and idle
 * animations for the XML exchange, and writes an imported document back into those models.
 * get_export_data collects the parts and reads the portrait file through the portrait module.
 * import_from_xml first checks the document against every listed monster. Then, for each monster,
 * it reuses get_export_data, clears the other gender form, lets the XML reader fill the parts and
 * writes back what lives outside the md entries and learnsets. Whether the list expansion patch is
 * applied decides how a monster is addressed: by its own md index, or by its base index with both
 * forms.
 */
#include "lanternox/module/monster/monster_exchange.h"

#include <set>

#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/module/monster/module.h"
#include "lanternox/module/portrait/module.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/monster/monster_enums.h"
#include "lanternox_files/str/str.h"

namespace lanternox::monster {

namespace {

constexpr const char* EXCHANGE_EXPAND_PATCH = "ExpandPokeList";

// Throws lanternox_files::Error when the project has no portrait module or that module holds no
// portrait file, so every export and import needs the portrait module loaded.
lanternox_files::Kao& portrait_model(RomProject& project) {
    auto portraits = std::dynamic_pointer_cast<portrait::PortraitModule>(project.get_module("portrait"));
    if (!portraits || !portraits->kao) throw lanternox_files::Error("The portrait module is not loaded.");
    return *portraits->kao;
}

// Copies each of the Kao::SUBENTRIES slots of the portrait index. An empty slot stays as none, so
// the list keeps the slot positions. A negative index, or one past the portrait file, gives none
// instead of a list.
std::optional<lanternox_files::PortraitSlots> slots_at(const lanternox_files::Kao& kao, int64_t index) {
    if (index < 0 || static_cast<uint64_t>(index) >= kao.n_entries()) return std::nullopt;
    lanternox_files::PortraitSlots slots;
    for (int slot = 0; slot < lanternox_files::Kao::SUBENTRIES; ++slot) {
        const auto* image = kao.get(index, slot);
        slots.push_back(image ? std::optional(*image) : std::nullopt);
    }
    return slots;
}

}  // namespace

// Portrait lists that are none are passed as null pointers. The names and portrait pointers point
// into this struct, so the result is valid only while the struct lives.
lanternox_files::MonsterXmlParts MonsterExportData::parts() const {
    return {md_gender1,
            md_gender2,
            &names,
            moveset,
            moveset2,
            stats.get(),
            portraits ? &*portraits : nullptr,
            portraits2 ? &*portraits2 : nullptr,
            personality1,
            personality2,
            idle_anim1,
            idle_anim2};
}

// Keyed by language name; the name and the category are read at the same index of their two string
// types.
std::map<std::string, std::pair<std::string, std::string>> MonsterModule::get_pokemon_names_and_categories(
    size_t index) {
    auto strings = project.get_string_provider();
    std::map<std::string, std::pair<std::string, std::string>> names;
    for (const auto& language : strings->get_languages()) {
        names[language.name] = {strings->get_value(StringType::POKEMON_NAMES, index, language),
                                strings->get_value(StringType::POKEMON_CATEGORIES, index, language)};
    }
    return names;
}

std::pair<std::optional<lanternox_files::PortraitSlots>, std::optional<lanternox_files::PortraitSlots>>
MonsterModule::get_portraits_for_export(int64_t portrait_index) {
    const auto& kao = portrait_model(project);
    // num_entities is also the offset of the second gender form in the portrait file: for portrait
    // index 4 the pair is slots 4 and num_entities + 4.
    const auto num_entities = static_cast<int64_t>(lanternox_files::FileType::MD.properties().num_entities);
    if (portrait_index < 0) return {std::nullopt, std::nullopt};
    return {slots_at(kao, portrait_index), slots_at(kao, num_entities + portrait_index)};
}

MonsterExportData MonsterModule::get_export_data(const lanternox_files::MdEntry& entry) {
    const bool expanded = project.is_patch_applied(EXCHANGE_EXPAND_PATCH);
    // With the expansion each entry is its own monster; otherwise base is the first form, so
    // exporting either form gives the same data. Example without the expansion: md index
    // num_entities + 5 has base 5, entries 5 and num_entities + 5, level-up item 4 and portrait
    // indices 4 and num_entities + 4.
    const size_t base = expanded ? entry.md_index : entry.md_index_base();
    MonsterExportData data;
    data.names = get_pokemon_names_and_categories(base);
    if (expanded) {
        data.md_gender1 = &get_entry(entry.md_index);
    } else {
        std::tie(data.md_gender1, data.md_gender2) = get_entry_both(base);
    }
    // A learnset past the end of either move file stays null.
    if (base < waza_p_bin->learnsets.size()) data.moveset = &waza_p_bin->learnsets[base];
    if (base < waza_p2_bin->learnsets.size()) data.moveset2 = &waza_p2_bin->learnsets[base];
    // For base 0 this asks for item -1, which yields no level-up data.
    data.stats = get_m_level_bin_entry(static_cast<int64_t>(base) - 1);
    auto [portraits, portraits2] = get_portraits_for_export(static_cast<int64_t>(base) - 1);
    data.portraits = std::move(portraits);
    // With the expansion the second portrait index belongs to no form of this monster, so it is
    // dropped.
    if (!expanded) data.portraits2 = std::move(portraits2);
    auto idle = [this](size_t md_index) -> std::optional<int> {
        if (auto type = get_idle_anim_type(md_index)) return static_cast<int>(*type);
        return std::nullopt;
    };
    // Personalities and idle animations are read by each form's own md index, not by base; the
    // idle animation is none without the ground animation patch.
    data.personality1 = get_personality(data.md_gender1->md_index);
    data.idle_anim1 = idle(data.md_gender1->md_index);
    if (data.md_gender2 != nullptr) {
        data.personality2 = get_personality(data.md_gender2->md_index);
        data.idle_anim2 = idle(data.md_gender2->md_index);
    }
    return data;
}

void MonsterModule::import_from_xml(const std::vector<size_t>& md_indices, const pugi::xml_node& element) {
    using namespace lanternox_files;
    const bool expanded = project.is_patch_applied(EXCHANGE_EXPAND_PATCH);
    auto strings = project.get_string_provider();
    // Everything is checked before anything changes, for every monster of the list: the document
    // as a whole, its level count against the level data of each monster (read into a stand-in
    // of that size), and each monster's place in the name and category blocks.
    {
        // Only distinct counts are kept, so monsters that share a level count need one check.
        std::set<size_t> level_counts;
        for (size_t md_index : md_indices) {
            const MdEntry& entry = get_entry(md_index);
            const size_t base = expanded ? entry.md_index : entry.md_index_base();
            // The results are discarded; these calls only make a monster without a place in the
            // name or category block throw before anything changes.
            strings->get_index_in_block(StringType::POKEMON_NAMES, base);
            strings->get_index_in_block(StringType::POKEMON_CATEGORIES, base);
            if (auto stats = get_m_level_bin_entry(static_cast<int64_t>(base) - 1)) {
                level_counts.insert(stats->levels.size());
            }
        }
        GenderedConvertEntry none1, none2;
        // When none of the listed monsters has level data, the document is still checked once,
        // with every part absent.
        if (level_counts.empty()) {
            monster_xml_import(element, none1, none2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        }
        for (size_t count : level_counts) {
            // An entry holding count empty levels, so a document whose level block has another
            // length fails here.
            LevelBinEntry stand_in;
            stand_in.levels.resize(count);
            monster_xml_import(element, none1, none2, nullptr, nullptr, nullptr, &stand_in, nullptr, nullptr);
        }
    }
    const size_t num_entities = FileType::MD.properties().num_entities;
    auto& kao = portrait_model(project);
    for (size_t md_index : md_indices) {
        MdEntry& entry = get_entry(md_index);
        const size_t base = expanded ? entry.md_index : entry.md_index_base();
        // The import below fills the live md entries and learnsets in place; the level-up entry
        // and the portrait lists are copies that are written back afterwards.
        MonsterExportData data = get_export_data(entry);
        const bool first_form = md_index < num_entities;
        const bool two_forms = data.md_gender2 != nullptr;
        // Clearing the other form's parts keeps the import from touching that form: md index 5
        // edits only entry 5, and md index num_entities + 5 edits only the second form.
        if (two_forms) {
            if (first_form) {
                data.md_gender2 = nullptr;
                data.portraits2.reset();
                data.personality2.reset();
                data.idle_anim2.reset();
            } else {
                data.md_gender1 = nullptr;
                data.portraits.reset();
                data.personality1.reset();
                data.idle_anim1.reset();
            }
        }
        GenderedConvertEntry form1{data.md_gender1, data.personality1, data.idle_anim1};
        GenderedConvertEntry form2{data.md_gender2, data.personality2, data.idle_anim2};
        monster_xml_import(element, form1, form2, &data.names, data.moveset, data.moveset2, data.stats.get(),
                           data.portraits ? &*data.portraits : nullptr, data.portraits2 ? &*data.portraits2 : nullptr);

        // The form being imported; it is form2 only for the second gender form of a two-form
        // monster.
        const GenderedConvertEntry& own = two_forms && !first_form ? form2 : form1;
        if (own.personality) set_personality(md_index, static_cast<uint8_t>(*own.personality));
        // An idle animation value that matches no IdleAnimType is skipped.
        if (own.idle_anim) {
            if (auto type = enum_from_value<IdleAnimType>(*own.idle_anim)) set_idle_anim_type(md_index, *type);
        }
        // stats is only present when base is at least 1, so base - 1 does not wrap.
        if (data.stats) set_m_level_bin_entry(base - 1, *data.stats);
        if (!data.names.empty()) {
            for (const auto& [language_name, pair] : data.names) {
                // An index outside a language's string list leaves that string alone. Each
                // language's sort lists are rebuilt from its updated names.
                auto model = strings->get_model(language_name);
                const size_t name_at = strings->get_index_in_block(StringType::POKEMON_NAMES, base);
                const size_t category_at = strings->get_index_in_block(StringType::POKEMON_CATEGORIES, base);
                if (name_at < model->strings.size()) model->strings[name_at] = pair.first;
                if (category_at < model->strings.size()) model->strings[category_at] = pair.second;
                update_monster_sort_lists(language_name);
            }
            strings->mark_as_modified();
        }
        const auto& own_slots = two_forms && !first_form ? data.portraits2 : data.portraits;
        // The own form's portraits go to portrait index md_index - 1. For a second form that is
        // num_entities + base - 1, the same slots they were read from.
        if (own_slots && md_index >= 1 && md_index - 1 < kao.n_entries()) {
            for (size_t slot = 0; slot < own_slots->size(); ++slot) {
                const auto index = static_cast<int64_t>(md_index) - 1;
                // A slot the document sets replaces the image, and a slot it leaves empty deletes
                // any existing image, so the stored slots match the document.
                if ((*own_slots)[slot]) {
                    kao.set(index, static_cast<int64_t>(slot), *(*own_slots)[slot]);
                } else if (kao.get(index, static_cast<int64_t>(slot)) != nullptr) {
                    kao.delete_(index, static_cast<int64_t>(slot));
                }
            }
        }
        // Each imported monster marks its entry, both move files, the strings and the portrait
        // file, whether or not the document changed them.
        refresh(md_index);
        mark_md_as_modified(md_index);
        project.mark_as_modified(WAZA_P_BIN);
        project.mark_as_modified(WAZA_P2_BIN);
        strings->mark_as_modified();
        project.mark_as_modified(PORTRAIT_FILE);
    }
}

}  // namespace lanternox::monster
