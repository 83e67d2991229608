#include "lanternox_files/sprconf/sprconf_handler.h"

#include <charconv>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "lanternox_files/core/errors.h"
#include "nds/rom.h"

namespace lanternox_files {

namespace FileType {
const SprconfHandler SPRCONF;
}  // namespace FileType

// Sprite configuration, UTF-8 JSON:
//
//   {
//     "version": 1,
//     "sprites": {
//       "<sprite id>": { "<animation index>": ["<name>", ...], ... },
//       ...
//     }
//   }
//
// | key                          | value                                                        |
// |------------------------------|--------------------------------------------------------------|
// | version                      | 1; other versions are refused                                |
// | sprites                      | object keyed by monster sprite id (decimal, no sign, no      |
// |                              | leading zeros, 0 to 65535)                                   |
// | sprites.<id>                 | object keyed by animation index (same form as the id)        |
// | sprites.<id>.<index>         | array of the action names that animation plays               |
//
// Keys are written in numeric order. Unknown keys at the top level are kept as they are and
// written back after "version" and "sprites", so later versions may add some without older
// versions losing them.

namespace {

constexpr const char* SPRCONF_KIND = "SPRCONF";
constexpr int VERSION = 1;
// The format nests four levels deep; a deeper document is not ours, and refusing it early keeps
// hostile nesting from costing anything.
constexpr int MAX_DEPTH = 8;

[[noreturn]] void fail(const std::string& what) {
    throw FormatError(SPRCONF_KIND, what);
}

uint16_t parse_key(const std::string& key, const char* what) {
    uint16_t value = 0;
    auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), value);
    if (key.empty() || error != std::errc() || end != key.data() + key.size() || std::to_string(value) != key) {
        fail(std::string(what) + " \"" + key + "\" is not a decimal number");
    }
    return value;
}

using Json = nlohmann::ordered_json;

Pmd2Sprite parse_sprite(const Json& object, const std::string& sprite_key) {
    if (!object.is_object()) fail("sprite " + sprite_key + " is not an object");
    Pmd2Sprite sprite;
    sprite.id = parse_key(sprite_key, "sprite id");
    for (const auto& [index_key, names] : object.items()) {
        uint16_t index = parse_key(index_key, "animation index");
        if (!names.is_array()) fail("sprite " + sprite_key + " animation " + index_key + " is not a list of names");
        std::vector<std::string> list;
        list.reserve(names.size());
        for (const auto& name : names) {
            if (!name.is_string())
                fail("sprite " + sprite_key + " animation " + index_key + " has a name that is not text");
            list.push_back(name.get<std::string>());
        }
        sprite.indices[index] = Pmd2Index{index, std::move(list)};
    }
    return sprite;
}

}  // namespace

std::string Sprconf::to_string() const {
    return fmt::format("Sprconf(sprites: {})", sprites.size());
}

std::shared_ptr<Model> SprconfHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    // Ordered, so that unknown keys are written back in the order they were read.
    Json document;
    try {
        auto limit_depth = [](int depth, Json::parse_event_t, Json&) {
            if (depth > MAX_DEPTH) fail("nested deeper than " + std::to_string(MAX_DEPTH) + " levels");
            return true;
        };
        document = Json::parse(data.begin(), data.end(), limit_depth);
    } catch (const Json::exception& error) {
        fail(std::string("not valid JSON: ") + error.what());
    }
    if (!document.is_object()) fail("the document is not an object");
    auto version = document.find("version");
    if (version == document.end() || !version->is_number_integer())
        fail("\"version\" is missing or not a whole number");
    if (*version != VERSION) fail("version " + version->dump() + " is not supported");
    auto sprites = document.find("sprites");
    if (sprites == document.end() || !sprites->is_object()) fail("\"sprites\" is missing or not an object");

    auto model = std::make_shared<Sprconf>();
    for (const auto& [sprite_key, animations] : sprites->items()) {
        Pmd2Sprite sprite = parse_sprite(animations, sprite_key);
        model->sprites[sprite.id] = std::move(sprite);
    }
    for (const auto& [key, value] : document.items()) {
        if (key != "version" && key != "sprites") model->other_keys.emplace_back(key, value.dump());
    }
    return model;
}

std::vector<uint8_t> SprconfHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& sprconf = dynamic_cast<const Sprconf&>(model);
    Json sprites = Json::object();
    // The map keys are what counts; the ids inside the records repeat them.
    for (const auto& [sprite_id, sprite] : sprconf.sprites) {
        Json indices = Json::object();
        for (const auto& [index, entry] : sprite.indices) indices[std::to_string(index)] = entry.names;
        sprites[std::to_string(sprite_id)] = std::move(indices);
    }
    Json document = Json::object();
    document["version"] = VERSION;
    document["sprites"] = std::move(sprites);
    for (const auto& [key, value] : sprconf.other_keys) {
        if (key == "version" || key == "sprites" || document.contains(key)) continue;
        try {
            document[key] = Json::parse(value);
        } catch (const Json::exception& error) {
            throw Error("The kept sprite configuration entry \"" + key + "\" is no JSON value: " + error.what());
        }
    }
    // Names come from imported sheets; a name that is not UTF-8 is written with replacement
    // characters rather than failing the whole save.
    std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    return {text.begin(), text.end()};
}

std::shared_ptr<Sprconf> SprconfHandler::load(const nds::Rom& rom) const {
    if (!rom.file_exists(SPRCONF_FILENAME)) return std::make_shared<Sprconf>();
    return deserialize(rom.file_view(SPRCONF_FILENAME));
}

void SprconfHandler::store(nds::Rom& rom, std::vector<uint8_t> bytes) const {
    if (rom.file_exists(SPRCONF_FILENAME)) {
        rom.set_file(SPRCONF_FILENAME, std::move(bytes));
        return;
    }
    std::string_view path(SPRCONF_FILENAME);
    rom.create_folder(path.substr(0, path.rfind('/')));
    rom.create_file(SPRCONF_FILENAME, std::move(bytes));
}

void SprconfHandler::update(Sprconf& sprconf, const Pmd2Sprite& sprite) const {
    sprconf.sprites[sprite.id] = sprite;
}

}  // namespace lanternox_files
