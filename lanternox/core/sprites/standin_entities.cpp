#include "lanternox/core/sprites/standin_entities.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/read_file.h"

namespace lanternox {

namespace {

// Accepts only a key that is wholly a decimal int. "12" gives 12, while "", "12a" and
// "99999999999" throw. from_chars takes a leading minus, so "-3" is accepted as -3.
int parse_actor_id(const std::string& key) {
    int value = 0;
    const char* end = key.data() + key.size();
    auto [ptr, error] = std::from_chars(key.data(), end, value);
    if (key.empty() || error != std::errc() || ptr != end) {
        throw std::runtime_error("the key \"" + key + "\" is not a whole number");
    }
    return value;
}

// The unsigned branch comes first because the parser stores non-negative numbers as unsigned. A
// JSON integer that fits in int is accepted; floats, strings, booleans and out-of-range numbers
// throw with the key and the offending value.
int parse_monster_index(const std::string& key, const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        if (number <= static_cast<uint64_t>(std::numeric_limits<int>::max())) return static_cast<int>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<int64_t>();
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
            return static_cast<int>(number);
        }
    }
    throw std::runtime_error("the value of \"" + key + "\" is not a monster index: " + value.dump());
}

}  // namespace

StandinEntities default_standin_entities() {
    return StandinEntities(STANDIN_ENTITIES_DEFAULT.begin(), STANDIN_ENTITIES_DEFAULT.end());
}

StandinEntities read_standin_entities(const std::filesystem::path& path) {
    const std::string text = lxbase::read_text_file(path);

    // Without exceptions from the parser, so a broken file reads as one plain message.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    // A broken file gives this fixed message; the parser's own position and reason are not kept.
    if (document.is_discarded()) throw std::runtime_error("not valid JSON");
    if (!document.is_object()) throw std::runtime_error("not a JSON object");
    StandinEntities table;
    for (const auto& [key, value] : document.items()) {
        table[parse_actor_id(key)] = parse_monster_index(key, value);
    }
    return table;
}

void write_standin_entities(const std::filesystem::path& path, const StandinEntities& table) {
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    // Ids become decimal text keys, which read_standin_entities parses back to the same ints.
    for (const auto& [actor_id, monster] : table) document[std::to_string(actor_id)] = monster;
    lxbase::write_file_atomically(path, document.dump());
}

}  // namespace lanternox
