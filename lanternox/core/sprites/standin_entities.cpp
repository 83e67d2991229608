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

int parse_actor_id(const std::string& key) {
    int value = 0;
    const char* end = key.data() + key.size();
    auto [ptr, error] = std::from_chars(key.data(), end, value);
    if (key.empty() || error != std::errc() || ptr != end) {
        throw std::runtime_error("the key \"" + key + "\" is not a whole number");
    }
    return value;
}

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

const StandinEntities& STANDIN_ENTITIES_DEFAULT() {
    static const StandinEntities table = [] {
        StandinEntities t{{0, 1},    {1, 1},    {2, 4},    {3, 25},   {4, 7},    {10, 4},   {11, 7},   {12, 2},
                          {13, 5},   {14, 26},  {15, 8},   {22, 152}, {23, 155}, {24, 158}, {25, 280}, {26, 153},
                          {27, 156}, {28, 159}, {29, 271}, {30, 282}, {31, 283}, {32, 284}, {33, 285}, {34, 286},
                          {35, 287}, {36, 288}, {37, 422}, {38, 423}, {39, 424}, {40, 425}, {41, 426}, {42, 427},
                          {43, 428}, {44, 429}, {45, 430}, {58, 1},   {59, 4},   {60, 1},   {61, 4},   {62, 25},
                          {63, 7},   {64, 1},   {65, 4},   {66, 1},   {67, 4}};
        for (int actor = 46; actor <= 57; ++actor) t.emplace(actor, 488);
        return t;
    }();
    return table;
}

StandinEntities read_standin_entities(const std::filesystem::path& path) {
    const std::string text = lxbase::read_text_file(path);

    // Without exceptions from the parser, so a broken file reads as one plain message.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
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
    for (const auto& [actor_id, monster] : table) document[std::to_string(actor_id)] = monster;
    lxbase::write_file_atomically(path, document.dump());
}

}  // namespace lanternox
