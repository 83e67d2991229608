/*
 * Converts one monster between its models and a <Pokemon> XML document. Export appends <Strings>,
 * two <GenderedEntity>, two <Moveset>, <Stats> and two <Portraits> elements, writing only for
 * parts it was given. Import first runs parse, which reads and checks the whole document into a
 * Parsed value. Only after that, and after the level-count check, does it write into the caller's
 * models. Any failure throws FormatError through refuse before a single model changes.
 */
#include "lanternox_files/monster/monster_xml.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/md/md_entry_fields.h"

namespace lanternox_files {

namespace {

constexpr const char* ROOT = "Pokemon";

[[noreturn]] void refuse(const std::string& what) {
    throw FormatError("Pokémon XML", "Not a valid Pokémon XML file: " + what);
}

// The attribute must be present, a whole decimal number with nothing else in it, and inside the
// inclusive range [min, max]. For example, "300" against [0, 255] is refused, and so are " 3",
// "+3" and "3x", because from_chars reads no sign or space and must consume every character.
int64_t number_attribute(const pugi::xml_node& node, const char* name, int64_t min, int64_t max) {
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) refuse(std::string("<") + node.name() + "> has no " + name + ".");
    const std::string text = attribute.value();
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        refuse(std::string("<") + node.name() + "> " + name + " is not a number: '" + text + "'.");
    }
    if (value < min || value > max) {
        refuse(std::string("<") + node.name() + "> " + name + " " + text + " is outside [" + std::to_string(min) + "," +
               std::to_string(max) + "].");
    }
    return value;
}

std::optional<int64_t> optional_number(const pugi::xml_node& node, const char* name, int64_t min, int64_t max) {
    if (!node.attribute(name)) return std::nullopt;
    return number_attribute(node, name, min, max);
}

template <typename T>
T typed(const pugi::xml_node& node, const char* name) {
    // The range comes from T itself, so the cast cannot truncate. For uint8_t, "256" is refused
    // rather than wrapping to 0.
    return static_cast<T>(number_attribute(node, name, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Writes two lowercase digits per byte, high nibble first, so byte 0xA7 becomes "a7".
std::string to_hex(const uint8_t* data, size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

// The text must be exactly two digits per byte, and either letter case is accepted. A missing
// attribute reads as empty text, so it fails the length check whenever size is nonzero.
std::vector<uint8_t> from_hex(const pugi::xml_node& node, const char* name, size_t size) {
    const std::string text = node.attribute(name).value();
    if (text.size() != size * 2) refuse(std::string("<") + node.name() + "> " + name + " has the wrong length.");
    std::vector<uint8_t> out(size);
    auto nibble = [&](char c) -> uint8_t {
        if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
        refuse(std::string("<") + node.name() + "> " + name + " is not hexadecimal.");
    };
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(nibble(text[2 * i]) << 4 | nibble(text[2 * i + 1]));
    return out;
}

void write_entry(pugi::xml_node parent, int form, const MdEntry* entry, std::optional<int> personality,
                 std::optional<int> idle_anim) {
    // A form with no entry, personality or idle animation gets no element at all. Personality and
    // idle animation alone still produce an element with no <Field> children.
    if (entry == nullptr && !personality && !idle_anim) return;
    auto node = parent.append_child("GenderedEntity");
    node.append_attribute("form") = form;
    if (personality) node.append_attribute("personality") = *personality;
    if (idle_anim) node.append_attribute("idle_anim") = *idle_anim;
    if (entry == nullptr) return;
    for (const auto& field : md_entry_fields()) {
        auto child = node.append_child("Field");
        child.append_attribute("name") = field.name;
        // Every field of md_entry_fields is written in its list order. Import requires the full
        // set whenever any field is present.
        child.append_attribute("value") = static_cast<long long>(field.get(*entry));
    }
}

void write_moveset(pugi::xml_node parent, int set, const MoveLearnset* moves) {
    if (moves == nullptr) return;
    auto node = parent.append_child("Moveset");
    node.append_attribute("set") = set;
    auto level_up = node.append_child("LevelUp");
    for (const auto& move : moves->level_up_moves) {
        auto child = level_up.append_child("Move");
        child.append_attribute("level") = move.level_id;
        child.append_attribute("id") = move.move_id;
    }
    // <LevelUp>, <TmHm> and <Egg> are always written, even when empty. On import, an empty or
    // absent list replaces the existing moves with none.
    auto tm_hm = node.append_child("TmHm");
    for (uint32_t id : moves->tm_hm_moves) tm_hm.append_child("Move").append_attribute("id") = id;
    auto egg = node.append_child("Egg");
    for (uint32_t id : moves->egg_moves) egg.append_child("Move").append_attribute("id") = id;
}

void write_portraits(pugi::xml_node parent, int form, const PortraitSlots* slots) {
    if (slots == nullptr) return;
    auto node = parent.append_child("Portraits");
    node.append_attribute("form") = form;
    // Empty slots are skipped. The slot attribute keeps each image at its own position, so gaps
    // survive a round trip.
    for (size_t slot = 0; slot < slots->size(); ++slot) {
        if (!(*slots)[slot]) continue;
        const KaoImage& image = *(*slots)[slot];
        auto child = node.append_child("Portrait");
        child.append_attribute("slot") = static_cast<unsigned>(slot);
        std::vector<uint8_t> palette;
        // Only r, g and b are written, three bytes per colour. Import sets alpha back to 255.
        for (const auto& colour : image.palette) palette.insert(palette.end(), {colour.r, colour.g, colour.b});
        child.append_attribute("palette") = to_hex(palette.data(), palette.size()).c_str();
        child.append_attribute("pixels") = to_hex(image.pixels.data(), image.pixels.size()).c_str();
    }
}

// What the document holds, read and checked before anything changes.
struct Parsed {
    // One form's checked data. fields is filled only when the document gives every md entry field,
    // and has_entry marks that case, so a form with only personality or idle_anim leaves the md
    // entry untouched.
    struct Form {
        std::vector<std::pair<const MdEntryField*, int64_t>> fields;
        bool has_entry = false;
        std::optional<int> personality;
        std::optional<int> idle_anim;
    };
    // Index 0 holds form or set 1, and index 1 holds form or set 2.
    Form forms[2];
    std::optional<MonsterNames> names;
    std::optional<MoveLearnset> movesets[2];
    std::optional<LevelBinEntry> stats;
    std::optional<PortraitSlots> portraits[2];
};

// Only 1 and 2 are accepted, so form - 1 is always a valid index into the two-element arrays.
int form_of(const pugi::xml_node& node, const char* attribute) {
    return static_cast<int>(number_attribute(node, attribute, 1, 2));
}

Parsed parse(const pugi::xml_node& root) {
    // A null node also fails here, because its name is not "Pokemon".
    if (!root || std::string(root.name()) != ROOT) refuse("the root element is not <Pokemon>.");
    Parsed parsed;
    bool seen_entity[2] = {false, false}, seen_moves[2] = {false, false}, seen_portraits[2] = {false, false};
    for (const auto& node : root.children()) {
        // Text and comment nodes are skipped. Elements with names not handled below are ignored
        // without error.
        if (node.type() != pugi::node_element) continue;
        const std::string name = node.name();
        if (name == "Strings") {
            MonsterNames names;
            for (const auto& language : node.children("Language")) {
                const auto language_name = language.attribute("name");
                if (!language_name || !language.child("Name") || !language.child("Category")) {
                    refuse("a <Language> lacks its name, <Name> or <Category>.");
                }
                // If a language name appears twice, the later <Language> wins.
                names[language_name.value()] = {language.child("Name").text().get(),
                                                language.child("Category").text().get()};
            }
            parsed.names = std::move(names);
        } else if (name == "GenderedEntity") {
            const int form = form_of(node, "form");
            if (seen_entity[form - 1]) refuse("a form is given twice.");
            seen_entity[form - 1] = true;
            auto& out = parsed.forms[form - 1];
            // Each is range-checked to 0–255 but kept only when present, so import leaves an
            // absent value on the target unchanged.
            if (auto p = optional_number(node, "personality", 0, 255)) out.personality = static_cast<int>(*p);
            if (auto a = optional_number(node, "idle_anim", 0, 255)) out.idle_anim = static_cast<int>(*a);
            std::map<std::string, int64_t> values;
            for (const auto& field_node : node.children("Field")) {
                const std::string field_name = field_node.attribute("name").value();
                const auto* field = md_entry_field(field_name);
                if (field == nullptr) refuse("unknown field '" + field_name + "'.");
                // An unknown name is refused. A field listed twice keeps its last value, checked
                // against that field's own min and max.
                values[field_name] = number_attribute(field_node, "value", field->min, field->max);
            }
            // Any single <Field> makes all of them required. The pairs are stored in
            // md_entry_fields order, with pointers into that list that import later uses to set
            // each value.
            if (!values.empty()) {
                for (const auto& field : md_entry_fields()) {
                    auto found = values.find(field.name);
                    if (found == values.end()) refuse(std::string("the field '") + field.name + "' is missing.");
                    out.fields.emplace_back(&field, found->second);
                }
                out.has_entry = true;
            }
        } else if (name == "Moveset") {
            const int set = form_of(node, "set");
            if (seen_moves[set - 1]) refuse("a move set is given twice.");
            seen_moves[set - 1] = true;
            MoveLearnset moves;
            // A missing <LevelUp>, <TmHm> or <Egg> yields a null node with no children, so that
            // list is simply empty.
            for (const auto& move : node.child("LevelUp").children("Move")) {
                moves.level_up_moves.push_back({typed<uint16_t>(move, "id"), typed<uint16_t>(move, "level")});
            }
            for (const auto& move : node.child("TmHm").children("Move")) {
                moves.tm_hm_moves.push_back(typed<uint16_t>(move, "id"));
            }
            for (const auto& move : node.child("Egg").children("Move")) moves.egg_moves.push_back(typed<uint16_t>(move, "id"));
            parsed.movesets[set - 1] = std::move(moves);
        } else if (name == "Stats") {
            if (parsed.stats) refuse("the stats are given twice.");
            LevelBinEntry stats;
            for (const auto& level : node.children("Level")) {
                LevelEntry entry;
                entry.experience_required = typed<int32_t>(level, "exp");
                entry.hp_growth = typed<uint16_t>(level, "hp");
                entry.attack_growth = typed<uint8_t>(level, "atk");
                entry.special_attack_growth = typed<uint8_t>(level, "spatk");
                entry.defense_growth = typed<uint8_t>(level, "def");
                entry.special_defense_growth = typed<uint8_t>(level, "spdef");
                stats.levels.push_back(entry);
            }
            parsed.stats = std::move(stats);
        } else if (name == "Portraits") {
            const int form = form_of(node, "form");
            if (seen_portraits[form - 1]) refuse("the portraits of a form are given twice.");
            seen_portraits[form - 1] = true;
            // Starts with KAO_SUBENTRIES empty slots. Slots the document does not name stay empty,
            // and a repeated slot keeps its last image.
            PortraitSlots slots(KAO_SUBENTRIES);
            for (const auto& portrait : node.children("Portrait")) {
                const auto slot = static_cast<size_t>(number_attribute(portrait, "slot", 0, KAO_SUBENTRIES - 1));
                KaoImage image;
                const auto palette = from_hex(portrait, "palette", KAO_PAL_COLORS * 3);
                for (size_t c = 0; c < KAO_PAL_COLORS; ++c) {
                    image.palette[c] = {palette[3 * c], palette[3 * c + 1], palette[3 * c + 2], 255};
                }
                const auto pixels = from_hex(portrait, "pixels", KaoImage::PIXEL_COUNT);
                for (size_t p = 0; p < pixels.size(); ++p) {
                    // Each pixel byte is a palette index, so it must be below KAO_PAL_COLORS.
                    if (pixels[p] >= KAO_PAL_COLORS) refuse("a portrait pixel is outside its palette.");
                    image.pixels[p] = pixels[p];
                }
                slots[slot] = image;
            }
            parsed.portraits[form - 1] = std::move(slots);
        }
    }
    return parsed;
}

}  // namespace

// gameVersion is written to the root but import never reads it.
pugi::xml_document monster_xml_export(const std::string& game_version, const MonsterXmlParts& parts) {
    pugi::xml_document document;
    auto root = document.append_child(ROOT);
    root.append_attribute("gameVersion") = game_version.c_str();
    if (parts.names != nullptr) {
        auto strings = root.append_child("Strings");
        for (const auto& [language, pair] : *parts.names) {
            auto node = strings.append_child("Language");
            node.append_attribute("name") = language.c_str();
            node.append_child("Name").text() = pair.first.c_str();
            node.append_child("Category").text() = pair.second.c_str();
        }
    }
    write_entry(root, 1, parts.md_gender1, parts.personality1, parts.idle_anim1);
    write_entry(root, 2, parts.md_gender2, parts.personality2, parts.idle_anim2);
    write_moveset(root, 1, parts.moveset);
    write_moveset(root, 2, parts.moveset2);
    if (parts.stats != nullptr) {
        auto stats = root.append_child("Stats");
        for (const auto& level : parts.stats->levels) {
            auto node = stats.append_child("Level");
            node.append_attribute("exp") = level.experience_required;
            node.append_attribute("hp") = level.hp_growth;
            node.append_attribute("atk") = level.attack_growth;
            node.append_attribute("spatk") = level.special_attack_growth;
            node.append_attribute("def") = level.defense_growth;
            node.append_attribute("spdef") = level.special_defense_growth;
        }
    }
    write_portraits(root, 1, parts.portraits);
    write_portraits(root, 2, parts.portraits2);
    return document;
}

void monster_xml_import(const pugi::xml_node& element, GenderedConvertEntry& gender1, GenderedConvertEntry& gender2,
                        MonsterNames* names, MoveLearnset* moveset, MoveLearnset* moveset2, LevelBinEntry* stats,
                        PortraitSlots* portraits, PortraitSlots* portraits2) {
    const Parsed parsed = parse(element);
    // Level data keeps its size: the game reads a fixed number of levels per monster, and a
    // shorter list could never be mended by the stats table's import either.
    if (parsed.stats && stats != nullptr && parsed.stats->levels.size() != stats->levels.size()) {
        refuse("<Stats> holds " + std::to_string(parsed.stats->levels.size()) + " levels, the Pokémon has " +
               std::to_string(stats->levels.size()) + ".");
    }
    GenderedConvertEntry* forms[2] = {&gender1, &gender2};
    for (int f = 0; f < 2; ++f) {
        const auto& form = parsed.forms[f];
        GenderedConvertEntry& target = *forms[f];
        // Fields are applied only when the document has a full entry for this form and the caller
        // passed an md entry for it.
        if (form.has_entry && target.md_entry != nullptr) {
            for (const auto& [field, value] : form.fields) field->set(*target.md_entry, value);
        }
        if (form.personality) target.personality = form.personality;
        if (form.idle_anim) target.idle_anim = form.idle_anim;
    }
    if (parsed.names && names != nullptr) {
        for (auto& [language, pair] : *names) {
            // Only languages the caller's map already has are updated. Languages found only in the
            // document are dropped, and the map never gains keys.
            if (auto found = parsed.names->find(language); found != parsed.names->end()) pair = found->second;
        }
    }
    if (parsed.movesets[0] && moveset != nullptr) *moveset = *parsed.movesets[0];
    if (parsed.movesets[1] && moveset2 != nullptr) *moveset2 = *parsed.movesets[1];
    if (parsed.stats && stats != nullptr) stats->levels = parsed.stats->levels;
    PortraitSlots* slots[2] = {portraits, portraits2};
    for (int f = 0; f < 2; ++f) {
        if (parsed.portraits[f] && slots[f] != nullptr) {
            // Every slot is overwritten, so a slot the document leaves out becomes empty rather
            // than keeping its old image.
            slots[f]->resize(KAO_SUBENTRIES);
            for (size_t i = 0; i < KAO_SUBENTRIES; ++i) (*slots[f])[i] = (*parsed.portraits[f])[i];
        }
    }
}

}  // namespace lanternox_files
