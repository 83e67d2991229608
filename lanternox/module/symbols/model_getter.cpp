/*
 * Supplies GTK list models of id and label pairs for enum-typed symbol values, with one shared
 * ModelGetter per project. get_or_create replaces the process-wide instance whenever the current
 * one serves another project or a project that is gone, and get only returns an instance that
 * already exists. get_model caches each built model by its C type name, so an instance builds each
 * type's list once. Monster, item, move, music and dungeon ids are built from the monster module,
 * the string provider and the script data; any other type is built from the symbol enum
 * definitions.
 */
#include "lanternox/module/symbols/model_getter.h"

#include <gtkmm/liststore.h>

#include <algorithm>
#include <stdexcept>

#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/module/monster/module.h"
#include "lanternox_files/md/gender.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/symbols/symbol_types.h"

namespace lanternox::symbols {

namespace {

std::shared_ptr<ModelGetter>& current_instance() {
    // One instance for the whole process; replacing it drops the old instance and its cached
    // models.
    static std::shared_ptr<ModelGetter> instance;
    return instance;
}

// The id with at least `digits` digits, zero-padded.
std::string padded(size_t id, size_t digits) {
    // For example, padded(7, 3) gives "007", while padded(1234, 3) stays "1234".
    std::string text = std::to_string(id);
    if (text.size() < digits) text.insert(0, digits - text.size(), '0');
    return text;
}

}  // namespace

const ValueListColumns& ModelGetter::columns() {
    static const ValueListColumns instance;
    return instance;
}

// When the project is not owned by a shared_ptr, the weak reference is empty and serves always
// answers false.
ModelGetter::ModelGetter(RomProject& rom_project) : project(rom_project), project_ref(rom_project.weak_from_this()) {}

bool ModelGetter::serves(const RomProject& other) const {
    auto locked = project_ref.lock();
    // Checks both that the project is still alive and that it is the same object, so a dead
    // project is never reported as served.
    return locked && locked.get() == &other;
}

std::shared_ptr<ModelGetter> ModelGetter::get_or_create(RomProject& project) {
    auto& instance = current_instance();
    if (!instance || !instance->serves(project)) instance = std::make_shared<ModelGetter>(project);
    return instance;
}

std::shared_ptr<ModelGetter> ModelGetter::get() {
    auto& instance = current_instance();
    if (!instance) throw std::invalid_argument("Global instance not yet created. Call get_or_create() instead.");
    return instance;
}

bool ModelGetter::is_type_supported(const std::string& c_type) const {
    if (std::find(DYNAMIC_ENUM_TYPES.begin(), DYNAMIC_ENUM_TYPES.end(), c_type) != DYNAMIC_ENUM_TYPES.end()) {
        return true;
    }
    // What get_enum_values answers, without a thrown error per plain integer row.
    const auto* type = project.load_rom_data()->symbols.enums.find(c_type);
    // An enum type known to the symbols but with no values counts as unsupported.
    return type && !type->values.empty();
}

std::vector<std::string> ModelGetter::get_all_supported_types() const {
    std::vector<std::string> types = DYNAMIC_ENUM_TYPES;
    for (auto& type : lanternox_files::get_all_enum_types(project.load_rom_data()->symbols)) {
        types.push_back(std::move(type));
    }
    return types;
}

Glib::RefPtr<Gtk::ListStore> ModelGetter::get_model(const std::string& c_type) {
    // A cached model is returned as it is, even if the data it was built from has changed since.
    if (auto it = models.find(c_type); it != models.end()) return it->second;
    if (!is_type_supported(c_type)) {
        throw lanternox_files::UnsupportedTypeError("The given type (" + c_type + ") is not supported");
    }
    // A failure while building leaves nothing cached: the next request builds again.
    auto model = build_model(c_type);
    // Only a model that was built completely reaches the cache.
    models.emplace(c_type, model);
    return model;
}

Glib::RefPtr<Gtk::ListStore> ModelGetter::build_model(const std::string& c_type) {
    const auto& cols = columns();
    auto store = Gtk::ListStore::create(cols);
    const auto append = [&](int64_t id, const std::string& text) {
        auto row = *store->append();
        row[cols.id] = static_cast<int>(id);
        row[cols.text] = text;
    };
    const auto append_strings = [&](StringType type, size_t digits) {
        const auto names = project.get_string_provider()->get_all(type);
        // For example, item 5 with 4 digits is labelled "<name> (#0005)".
        for (size_t i = 0; i < names.size(); ++i) append(static_cast<int64_t>(i), names[i] + " (#" + padded(i, digits) + ")");
    };
    if (c_type == "enum monster_id") {
        auto monster = std::dynamic_pointer_cast<monster::MonsterModule>(project.get_module("monster"));
        if (!monster) throw std::runtime_error("The monster module is not loaded.");
        // With num_entities N, entry i takes name i % N; an N of 0 uses i unchanged.
        const size_t entities = lanternox_files::FileType::MD.properties().num_entities;
        auto strings = project.get_string_provider();
        const auto& entries = monster->monster_md->entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            const auto gender = lanternox_files::gender_from_value(entries[i].gender);
            // A gender value gender_from_value does not know is shown as its raw number.
            const std::string gender_text =
                gender ? lanternox_files::gender_print_name(*gender) : std::to_string(entries[i].gender);
            // Monster labels use "$" and four digits, for example "<name> (<gender>) ($0012)".
            append(static_cast<int64_t>(i), strings->get_value(StringType::POKEMON_NAMES, entities ? i % entities : i) + " (" +
                                                gender_text + ") ($" + padded(i, 4) + ")");
        }
    } else if (c_type == "enum item_id") {
        append_strings(StringType::ITEM_NAMES, 4);
    } else if (c_type == "enum move_id") {
        append_strings(StringType::MOVE_NAMES, 3);
    } else if (c_type == "enum music_id") {
        // Music ids come from the script data's BGM table, so ids can skip numbers, unlike the
        // index-based string lists.
        for (const auto& [id, bgm] : project.load_rom_data()->script_data.bgms_by_id()) {
            append(id, bgm.name + " (#" + padded(id, 3) + ")");
        }
    } else if (c_type == "enum dungeon_id") {
        append_strings(StringType::DUNGEON_NAMES_MAIN, 3);
    } else {
        // Any other type takes the enum's own names and integer values from the symbols.
        for (const auto& value : lanternox_files::get_enum_values(project.load_rom_data()->symbols, c_type)) {
            append(value.int_value, value.name);
        }
    }
    return store;
}

}  // namespace lanternox::symbols
