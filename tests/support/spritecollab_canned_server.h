/*
 * Builds GraphQL and download answers from a fixed table of CannedMonster entries through a
 * LoopbackHttpServer whose handler is answer(). answer() identifies the operation, either a GET
 * path or the query's operation name, and records it with its variables under the mutex. It then
 * applies any override and the held set before falling back to canned(). canned() serves asset
 * bytes for GET paths produced by asset() and builds JSON data for the known operations from the
 * table. The override, the held set and the call log can change from the test thread while worker
 * threads read them, so every access takes the mutex.
 */
#pragma once

// A sprite repository on the loopback interface for tests and benchmarks: answers the client's
// GraphQL operations from a small table of monsters and serves each form's portrait sheet (PNG)
// and sprite archive (zip). Header-only; the including target links lanternox_files and
// nlohmann_json.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "image/image.h"
#include "lanternox_files/static_data/pmd2_sprite.h"
#include "lanternox_files/wan/wan_chara_handler.h"
#include "lanternox_files/wan/wan_file.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"

namespace lxtest::spritecollab {

// One form of a monster; `path` is matched against formPath variables and, flattened, becomes part
// of its asset URLs.
struct CannedForm {
    std::string path;
    std::string full_name;
    // When false, the matching URL field in the answers is null instead of a download address.
    bool portraits = true;
    bool sprites = true;
    // (name, copy of); an empty copy of is an animation of its own.
    std::vector<std::pair<std::string, std::string>> actions{{"Walk", ""}, {"Sleep", ""}};
    // JSON lists of Credit objects.
    std::string portrait_credits = "[]";
    // Parsed with json::parse in form_json, so both credit strings must be valid JSON text.
    std::string sprite_credits = "[]";
};

// `id` is compared with monsterId variables; when ids repeat, lookups take the first monster.
struct CannedMonster {
    int id = 0;
    std::string name;
    std::vector<CannedForm> forms;
};

// A 2x2 picture in one colour, as a WAN image of a 16-colour sprite.
inline lanternox_files::WanFile canned_sprite(uint8_t colour = 3) {
    lanternox_files::WanFile wan;
    wan.bpp = 4;
    std::vector<lximage::Rgba> palette;
    // The red channel steps by 15 per index, so index 15 is 225 while green, blue and alpha stay
    // fixed.
    for (uint8_t i = 0; i < 16; ++i) palette.push_back({static_cast<uint8_t>(i * 15), 40, 200, 255});
    wan.palettes = {palette};
    // Four 4-bit pixel indices in a 2x2 image: three of `colour` and one of 0.
    wan.images = {{2, 2, {colour, 0, colour, colour}}};
    wan.meta_frames = {{0, 0, -1, -2, false, false}};
    wan.frames = {{{0}}};
    // Walk at 0 and Sleep at 5; every target of the Sleep copies is empty.
    wan.anim_groups.resize(6);
    wan.anim_groups[0].animations = {{{{5, 0, 1, 2, 3, 4}}}};
    wan.anim_groups[5].animations = {{{{9, 0, 0, 0, 0, 0}}}};
    wan.sdwSize = 2;
    return wan;
}

// The bytes of a sprite archive of canned_sprite (AnimData.xml with shadow size 2).
inline std::string canned_sprite_zip() {
    // Built once per process on first use; its TempDir and zip file are removed once the lambda
    // returns, and each call returns a copy of the bytes.
    static const std::string bytes = [] {
        TempDir temp;
        lanternox_files::Pmd2Sprite names;
        names.indices[0] = {0, {"Walk"}};
        names.indices[5] = {5, {"Sleep"}};
        const auto file = temp.path() / "sprites.zip";
        lanternox_files::FileType::WAN_CHARA.export_sheets_as_zip(file, canned_sprite(), names);
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

// A portrait sheet (320 x 200) with slot 0 filled in `colour` and slot 2 in its inverse.
inline lximage::Image canned_sheet(lximage::Rgba colour = {200, 40, 40, 255}) {
    // Fills a 40x40 square at the origin and another at x = 80, leaving the rest of the sheet as
    // new_rgba created it.
    lximage::Image sheet = lximage::Image::new_rgba(320, 200);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            sheet.set_rgba(x, y, colour);
            // Each channel is inverted and alpha forced opaque: {200, 40, 40} gives {55, 215,
            // 215}.
            sheet.set_rgba(80 + x, y, {static_cast<uint8_t>(255 - colour.r), static_cast<uint8_t>(255 - colour.g),
                                       static_cast<uint8_t>(255 - colour.b), 255});
        }
    }
    return sheet;
}

inline std::string png_bytes(const lximage::Image& image) {
    const auto png = image.to_png();
    return std::string(png.begin(), png.end());
}

class CannedSpriteServer {
public:
    // Overrides the answer of an operation (or, for asset downloads, of the path) when it returns
    // one.
    using Override = std::function<std::optional<ServedResponse>(const std::string& operation,
                                                                 const nlohmann::json& variables)>;

    // `server` is declared last, so it is constructed after the table that its handler reads.
    explicit CannedSpriteServer(std::vector<CannedMonster> monsters_)
        : monsters(std::move(monsters_)), server([this](const ServedRequest& request) { return answer(request); }) {}

    // The GraphQL endpoint; asset downloads use other paths on the same server.
    std::string url() const { return server.url("/graphql"); }
    LoopbackHttpServer& http() { return server; }

    // Locked because answer() reads the override from server worker threads.
    void set_override(Override fn) {
        std::lock_guard lock(mutex);
        override_fn = std::move(fn);
    }
    // Holds (see ServedResponse::held) every answer of these operations.
    void hold(std::set<std::string> operations) {
        std::lock_guard lock(mutex);
        held = std::move(operations);
    }
    // (operation name, variables) of every GraphQL request so far; GET requests as ("GET", path).
    std::vector<std::pair<std::string, nlohmann::json>> calls() const {
        std::lock_guard lock(mutex);
        return seen;
    }
    std::size_t count(const std::string& operation) const {
        // Copies the log under the lock, then counts without holding it.
        auto all = calls();
        return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](auto& c) { return c.first == operation; }));
    }

    lximage::Image sheet_of(int monster_id) const {
        // Derives the red channel from the id: monster 300 gets red 44.
        return canned_sheet({static_cast<uint8_t>(monster_id % 256), 90, 160, 255});
    }

private:
    // Recognises an operation only by the text "query Name(" in the query; anything else is
    // "unknown", which canned() answers with 400.
    static std::string operation_of(const std::string& query) {
        for (const char* name : {"ListMonsterForms", "MonsterFormDetails", "FetchSprites"}) {
            if (query.find(std::string("query ") + name + "(") != std::string::npos) return name;
        }
        return "unknown";
    }

    // Both the monster id and the form path have to match.
    const CannedForm* find_form(int id, const std::string& path) const {
        for (const auto& monster : monsters) {
            if (monster.id != id) continue;
            for (const auto& form : monster.forms) {
                if (form.path == path) return &form;
            }
        }
        return nullptr;
    }
    const CannedMonster* find_monster(int id) const {
        for (const auto& monster : monsters) {
            if (monster.id == id) return &monster;
        }
        return nullptr;
    }

    std::string asset(const char* kind, int id, const std::string& path) const {
        std::string flat = path;
        // Slashes become underscores so the form path fills one URL segment, giving addresses of
        // the form /portrait/<id>/<flattened path>.
        std::replace(flat.begin(), flat.end(), '/', '_');
        return server.url("/" + std::string(kind) + "/" + std::to_string(id) + "/" + flat);
    }

    nlohmann::json form_json(const CannedMonster& monster, const CannedForm& form) const {
        using nlohmann::json;
        json actions = json::array();
        for (const auto& [name, copy_of] : form.actions) {
            // An empty copy_of is sent as null; animUrl is always null.
            actions.push_back({{"name", name}, {"copyOf", copy_of.empty() ? json() : json(copy_of)}, {"animUrl", nullptr}});
        }
        return {{"monsterId", monster.id},
                {"monsterName", monster.name},
                {"path", form.path},
                {"fullName", form.full_name},
                {"portraits",
                 {{"sheetUrl", form.portraits ? json(asset("portrait", monster.id, form.path)) : json()},
                  {"credits", json::parse(form.portrait_credits)}}},
                {"sprites",
                 {{"zipUrl", form.sprites ? json(asset("sprites", monster.id, form.path)) : json()},
                  {"actions", actions},
                  {"credits", json::parse(form.sprite_credits)}}}};
    }

    ServedResponse answer(const ServedRequest& request) {
        using nlohmann::json;
        std::string operation;
        json variables;
        // Asset downloads are logged as ("GET", target), with the request target in place of
        // variables.
        if (request.method == "GET") {
            operation = "GET";
            variables = request.target;
        } else {
            // Parsed without exceptions; a body that is not JSON, or that has no query, gets a 400
            // answer.
            const json body = json::parse(request.body, nullptr, false);
            if (body.is_discarded() || !body.contains("query")) return {.status = 400, .body = "{}"};
            operation = operation_of(body["query"].get<std::string>());
            variables = body.value("variables", json::object());
        }
        Override fn;
        bool hold_it = false;
        {
            std::lock_guard lock(mutex);
            seen.emplace_back(operation, variables);
            // The override is copied under the lock and called after it is released, so
            // set_override from the test thread does not race with the call.
            fn = override_fn;
            hold_it = held.contains(operation);
        }
        // value_or evaluates canned() before the override's result is examined, so the canned
        // answer is built even when the override supplies one.
        ServedResponse response = fn ? fn(operation, variables).value_or(canned(operation, variables, request))
                                     : canned(operation, variables, request);
        // Held when either the override's answer asks for it or the operation is in the held set.
        response.held = response.held || hold_it;
        return response;
    }

    ServedResponse canned(const std::string& operation, const nlohmann::json& variables, const ServedRequest& request) {
        using nlohmann::json;
        if (operation == "GET") {
            for (const auto& monster : monsters) {
                for (const auto& form : monster.forms) {
                    // url("") is the bare server address, so stripping its length leaves only the
                    // path part that a GET target carries.
                    if (request.target == asset("portrait", monster.id, form.path).substr(server.url("").size())) {
                        return {.body = png_bytes(sheet_of(monster.id)), .content_type = "image/png"};
                    }
                    if (request.target == asset("sprites", monster.id, form.path).substr(server.url("").size())) {
                        return {.body = canned_sprite_zip(), .content_type = "application/zip"};
                    }
                }
            }
            // A GET for any path not produced by asset() for a table form gets 404.
            return {.status = 404, .body = "missing"};
        }
        json data;
        if (operation == "ListMonsterForms") {
            // The portraits object appears only when the request sets withPortraits.
            const bool with_portraits = variables.value("withPortraits", false);
            json list = json::array();
            for (const auto& monster : monsters) {
                json forms = json::array();
                for (const auto& form : monster.forms) {
                    json entry = {{"path", form.path}};
                    if (with_portraits) {
                        entry["portraits"] = {
                            {"sheetUrl", form.portraits ? json(asset("portrait", monster.id, form.path)) : json()}};
                    }
                    forms.push_back(entry);
                }
                list.push_back({{"id", monster.id}, {"name", monster.name}, {"forms", forms}});
            }
            data = {{"monsters", list}};
        } else if (operation == "MonsterFormDetails" || operation == "FetchSprites") {
            json forms = json::array();
            for (const auto& ref : variables.value("forms", json::array())) {
                const int id = ref.value("monsterId", -1);
                const std::string path = ref.value("formPath", "");
                const CannedForm* form = find_form(id, path);
                // References to unknown forms are skipped; find_monster cannot return null here,
                // since find_form just matched the same id.
                if (form != nullptr) forms.push_back(form_json(*find_monster(id), *form));
            }
            data = {{"forms", forms}};
        } else {
            return {.status = 400, .body = R"({"errors":[{"message":"unknown operation"}]})"};
        }
        // Default status 200 and content type application/json, with the data wrapped as {"data":
        // ...}.
        return {.body = json{{"data", data}}.dump()};
    }

    std::vector<CannedMonster> monsters;
    mutable std::mutex mutex;
    Override override_fn;
    std::set<std::string> held;
    std::vector<std::pair<std::string, nlohmann::json>> seen;
    LoopbackHttpServer server;  // last: stopped first, before the tables it reads go
};

}  // namespace lxtest::spritecollab
