/*
 * Talks to a GraphQL sprite repository over HTTP and turns its JSON answers into the plain structs
 * of the header. Each public session method serialises its variables and passes a compiled-in
 * query document to run_operation, which posts it, checks the status, the JSON and the service's
 * error list, and returns the `data` object as text. The method parses that text again and walks
 * it with the checking accessors below, which throw SpriteCollabError naming the dotted path of
 * the bad member. Binary assets go through download. fetch_sprites writes each archive to a
 * temporary file so the zip readers can open it by path.
 */
#include "lanternox_files/spritecollab/spritecollab_client.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "http/http.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/wan/wan_chara_handler.h"
#include "lanternox_files/wan/wan_file.h"
#include "lanternox_files/wan/wan_sheets.h"

namespace lanternox_files::spritecollab {

// The GraphQL documents, compiled in from queries/*.graphql.
std::string_view list_monster_forms_graphql();
std::string_view monster_form_details_graphql();
std::string_view fetch_sprites_graphql();

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// How many of the service's error messages a failure quotes.
constexpr std::size_t QUOTED_ERRORS = 3;

// Every schema mismatch ends here, so all such messages share one prefix; [[noreturn]] lets the
// accessors below fall through without a return after the call.
[[noreturn]] void invalid(const std::string& what) {
    throw SpriteCollabError("Invalid result returned: " + what);
}

// `where` is the path used in messages, e.g. "form 25/0000.portraits". A non-object parent is
// rejected first so the message says what is wrong instead of "has no key".
const json& member(const json& object, const char* key, const std::string& where) {
    if (!object.is_object()) invalid(where + " is not an object.");
    auto found = object.find(key);
    if (found == object.end()) invalid(where + " has no " + key + ".");
    return *found;
}

// Strict: an absent, null or non-text member fails, unlike optional_text_of.
std::string text_of(const json& object, const char* key, const std::string& where) {
    const json& value = member(object, key, where);
    if (!value.is_string()) invalid(where + "." + key + " is not a text.");
    return value.get<std::string>();
}

// A text member that may be null or absent.
std::optional<std::string> optional_text_of(const json& object, const char* key, const std::string& where) {
    // Absent and null both give nullopt; any other non-text value still fails.
    if (!object.is_object()) invalid(where + " is not an object.");
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) invalid(where + "." + key + " is not a text.");
    return found->get<std::string>();
}

// Only integral JSON numbers in 0..65535 pass: 3.0 fails as not an integer, -1 and 70000 fail as
// out of range.
int int_of(const json& object, const char* key, const std::string& where) {
    const json& value = member(object, key, where);
    if (!value.is_number_integer()) invalid(where + "." + key + " is not an integer.");
    const auto number = value.get<int64_t>();
    if (number < 0 || number > 0xFFFF) invalid(where + "." + key + " is out of range.");
    return static_cast<int>(number);
}

// The returned reference points into `object` and lives only as long as it.
const json& array_of(const json& object, const char* key, const std::string& where) {
    const json& value = member(object, key, where);
    if (!value.is_array()) invalid(where + "." + key + " is not a list.");
    return value;
}

// A member holding an object, or null for a member that is null or absent.
const json* optional_object_of(const json& object, const char* key, const std::string& where) {
    // The pointer points into `object`; a member holding a list or text fails rather than reading
    // as absent.
    if (!object.is_object()) invalid(where + " is not an object.");
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    if (!found->is_object()) invalid(where + "." + key + " is not an object.");
    return &*found;
}

// "credits" must be a list (an empty one gives no credits); each item needs a text `id`, the other
// three fields may be missing or null.
std::vector<Credit> credits_of(const json& parent, const std::string& where) {
    std::vector<Credit> credits;
    for (const json& item : array_of(parent, "credits", where)) {
        const std::string at = where + ".credits";
        credits.push_back({text_of(item, "id", at), optional_text_of(item, "name", at),
                           optional_text_of(item, "discordHandle", at), optional_text_of(item, "contact", at)});
    }
    return credits;
}

// Keeps the input order and any duplicates, e.g. {(25, "0000")} becomes [{"monsterId": 25,
// "formPath": "0000"}].
json refs_of(const std::vector<std::pair<int, std::string>>& forms) {
    json refs = json::array();
    for (const auto& [monster_id, path] : forms) refs.push_back({{"monsterId", monster_id}, {"formPath", path}});
    return refs;
}

bool has_scheme(const std::string& address) {
    // rfind from position 0 is a prefix test; it compares case-sensitively.
    return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

// A file of its own in the temporary folder, removed with this object.
class TempZip {
public:
    // mkstemps replaces the six X characters and keeps the last 4 (".zip") as the suffix; the
    // descriptor is closed at once and the file is reopened as a stream for writing.
    explicit TempZip(const std::vector<uint8_t>& bytes) {
        std::error_code error;
        const fs::path folder = fs::temp_directory_path(error);
        if (error) throw SpriteCollabError("No temporary folder for the sprites: " + error.message());
        std::string name = (folder / "lanternox-sprites-XXXXXX.zip").string();
        // mkstemps creates the file exclusively, readable by its owner only.
        const int fd = ::mkstemps(name.data(), 4);
        if (fd < 0) throw SpriteCollabError("Could not make a temporary file for the sprites.");
        ::close(fd);
        file = name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        // A throwing constructor never runs the destructor, so the file has to be removed here
        // before the throw.
        if (!out) {
            fs::remove(file, error);
            throw SpriteCollabError("Could not write the temporary file of the sprites.");
        }
    }
    ~TempZip() {
        // Removal errors are ignored so the destructor never throws.
        std::error_code ignored;
        fs::remove(file, ignored);
    }
    // Copies are deleted so no two objects remove the same file.
    TempZip(const TempZip&) = delete;
    TempZip& operator=(const TempZip&) = delete;

    const fs::path& path() const { return file; }

private:
    fs::path file;
};

// Copies the group of the animation named Sleep to every target index the sprite leaves empty
// and whose name it does not use, recording the target's name there.
void copy_sleep(WanFile& sprite, Pmd2Sprite& names) {
    // Searches the name lists of every index, not just the one a target would fill.
    auto has_name = [&](const std::string& name) {
        return std::any_of(names.indices.begin(), names.indices.end(), [&](const auto& entry) {
            const auto& list = entry.second.names;
            return std::find(list.begin(), list.end(), name) != list.end();
        });
    };
    std::optional<uint16_t> sleep;
    // When several indices carry "Sleep", the last one met in iteration order is the source.
    for (const auto& [index, entry] : names.indices) {
        if (std::find(entry.names.begin(), entry.names.end(), "Sleep") != entry.names.end()) sleep = index;
    }
    // Without a usable Sleep group (none named, index past the groups, or no animations) nothing
    // changes.
    if (!sleep || *sleep >= sprite.anim_groups.size() || sprite.anim_groups[*sleep].animations.empty()) return;
    // Targets are handled in table order: 9, 23, then 10.
    for (const SleepCopyTarget& target : SLEEP_COPY_TARGETS) {
        if (has_name(target.name)) continue;
        if (target.index < sprite.anim_groups.size() && !sprite.anim_groups[target.index].animations.empty()) continue;
        // E.g. with 12 groups, target 23 grows the list to 24; indices 12..22 are left as default
        // groups.
        if (sprite.anim_groups.size() <= target.index) sprite.anim_groups.resize(target.index + 1u);
        sprite.anim_groups[target.index] = sprite.anim_groups[*sleep];
        // The target's entry is replaced with just the target's name.
        names.indices[target.index] = Pmd2Index{target.index, {target.name}};
    }
}

}  // namespace

std::string parse_credit(const Credit& credit) {
    // Presence, not content, decides: an empty name still wins over a handle.
    std::string line = credit.name ? *credit.name : credit.discord_handle ? *credit.discord_handle : credit.id;
    if (credit.contact) line += " (" + *credit.contact + ")";
    return line;
}

std::string credits_text(const std::vector<Credit>& credits) {
    // The placeholder text goes through translation.
    if (credits.empty()) return _("n/a");
    std::string text;
    for (const Credit& credit : credits) {
        // A separator is put before every credit but the first, so there is no trailing newline.
        if (!text.empty()) text += '\n';
        text += parse_credit(credit);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

// E.g. full name "Foo Winter" with monster name "Foo" gives " Winter", then "Winter"; full name
// "Foo" leaves nothing, so "Normal". The match may be anywhere, not only at the start, and
// trailing blanks are kept.
std::string form_page_name(const MonsterFormDetails& form) {
    std::string name = form.full_form_name;
    // Guards against an empty monster name, which find would match at position 0.
    if (!form.monster_name.empty()) {
        if (auto at = name.find(form.monster_name); at != std::string::npos) name.erase(at, form.monster_name.size());
    }
    const auto first = name.find_first_not_of(" \t\n\r\f\v");
    name.erase(0, first == std::string::npos ? name.size() : first);
    return name.empty() ? _("Normal") : name;
}

SpriteCollabClient::SpriteCollabClient(const std::string& server_url, bool use_ssl, ClientLimits limits)
    : url(has_scheme(server_url) ? server_url : (use_ssl ? "https://" : "http://") + server_url),
      ssl(use_ssl),
      client_limits(limits) {}

std::unique_ptr<SpriteCollabSession> SpriteCollabClient::session() const {
    return std::make_unique<SpriteCollabSession>(*this);
}

// The session copies the address and limits, so it keeps no reference to the client.
SpriteCollabSession::SpriteCollabSession(const SpriteCollabClient& client)
    : url(client.server_url()), limits(client.limits()), http(std::make_unique<lxhttp::Session>()) {}

SpriteCollabSession::~SpriteCollabSession() = default;

std::string SpriteCollabSession::run_operation(const std::string& document, const std::string& variables_json) {
    lxhttp::Request request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    // The variables arrive as text and are parsed back into JSON to be embedded in the request
    // body.
    request.body = json{{"query", document}, {"variables", json::parse(variables_json)}}.dump();
    // The connect time-out never exceeds the total, e.g. connect 10000 ms with total 500 ms gives
    // 500 ms.
    request.connect_timeout = std::min(limits.connect_timeout, limits.total_timeout);
    request.total_timeout = limits.total_timeout;
    request.max_response_bytes = limits.max_answer_bytes;
    lxhttp::Response response;
    try {
        response = http->perform(request);
    } catch (const lxhttp::HttpError& error) {
        // Transport failures (no connection, time-out, answer too large) are rethrown as
        // SpriteCollabError.
        throw SpriteCollabError(std::string("The sprite server could not be reached: ") + error.what());
    }
    if (response.status != 200) {
        throw SpriteCollabError("The sprite server answered with status " + std::to_string(response.status) + ".");
    }
    // With no callback and exceptions off, bad JSON gives a discarded value instead of throwing.
    json answer = json::parse(response.body, nullptr, false);
    if (answer.is_discarded()) throw SpriteCollabError("The sprite server's answer is not valid JSON.");
    if (!answer.is_object()) invalid("the answer is not an object.");
    // An absent or null error list, and an empty one, let the data be read.
    if (auto errors = answer.find("errors"); errors != answer.end() && !errors->is_null()) {
        if (!errors->is_array()) invalid("errors is not a list.");
        if (!errors->empty()) {
            std::string message = "The sprite server reported errors:";
            std::size_t quoted = 0;
            for (const json& error : *errors) {
                // The counter is tested before it is incremented: with 5 errors the first 3 are
                // quoted, then " ..."; with exactly 3 there is no ellipsis.
                if (quoted++ == QUOTED_ERRORS) {
                    message += " ...";
                    break;
                }
                // An error's text member when it has one, else the whole error as JSON.
                auto text = error.is_object() ? error.find("message") : error.end();
                message += " " + (text != error.end() && text->is_string() ? text->get<std::string>() : error.dump());
            }
            throw SpriteCollabError(message);
        }
    }
    auto data = answer.find("data");
    if (data == answer.end() || !data->is_object()) invalid("the answer has no data.");
    // Returned as text; every caller parses it again.
    return data->dump();
}

std::vector<uint8_t> SpriteCollabSession::download(const std::string& address) {
    // Rejects addresses of other schemes before any request is made.
    if (!has_scheme(address)) invalid("the asset address " + address + " is not an http or https address.");
    lxhttp::Request request;
    request.url = address;
    request.connect_timeout = std::min(limits.connect_timeout, limits.total_timeout);
    request.total_timeout = limits.total_timeout;
    // Assets get the larger download limit, not the GraphQL answer limit.
    request.max_response_bytes = limits.max_download_bytes;
    lxhttp::Response response;
    try {
        response = http->perform(request);
    } catch (const lxhttp::HttpError& error) {
        throw SpriteCollabError(std::string("Could not download from the sprite server: ") + error.what());
    }
    if (response.status != 200) {
        throw SpriteCollabError("The sprite server answered with status " + std::to_string(response.status) + " for " +
                                address + ".");
    }
    return {response.body.begin(), response.body.end()};
}

std::vector<MonsterFormInfoWithPortrait> SpriteCollabSession::list_monster_forms(bool with_portraits) {
    const json data =
        json::parse(run_operation(std::string(list_monster_forms_graphql()), json{{"withPortraits", with_portraits}}.dump()));
    std::vector<MonsterFormInfoWithPortrait> result;
    // Flattens monsters into one entry per form, repeating the monster's id and name on each.
    for (const json& monster : array_of(data, "monsters", "data")) {
        const int id = int_of(monster, "id", "monster");
        const std::string name = text_of(monster, "name", "monster");
        const std::string where = "monster " + std::to_string(id);
        for (const json& form : array_of(monster, "forms", where)) {
            MonsterFormInfoWithPortrait info{id, name, text_of(form, "path", where + " form"), std::nullopt};
            if (with_portraits) {
                // Portraits are read only when asked for; missing or null portraits leave the
                // address empty.
                if (const json* portraits = optional_object_of(form, "portraits", where + " form")) {
                    info.portrait_sheet_url = optional_text_of(*portraits, "sheetUrl", where + " portraits");
                }
            }
            result.push_back(std::move(info));
        }
    }
    return result;
}

std::vector<MonsterFormDetails> SpriteCollabSession::monster_form_details(
    const std::vector<std::pair<int, std::string>>& forms) {
    const json data =
        json::parse(run_operation(std::string(monster_form_details_graphql()), json{{"forms", refs_of(forms)}}.dump()));
    std::vector<MonsterFormDetails> result;
    for (const json& form : array_of(data, "forms", "data")) {
        MonsterFormDetails details;
        details.monster_id = int_of(form, "monsterId", "form");
        details.form_path = text_of(form, "path", "form");
        const std::string where = "form " + std::to_string(details.monster_id) + "/" + details.form_path;
        details.monster_name = text_of(form, "monsterName", where);
        details.full_form_name = text_of(form, "fullName", where);
        // Here `portraits` and `sprites` are required members, unlike in the listing.
        const json& portraits = member(form, "portraits", where);
        details.portrait_sheet_url = optional_text_of(portraits, "sheetUrl", where + ".portraits");
        details.portrait_credits = credits_of(portraits, where + ".portraits");
        const json& sprites = member(form, "sprites", where);
        details.sprites_zip_url = optional_text_of(sprites, "zipUrl", where + ".sprites");
        details.sprite_credits = credits_of(sprites, where + ".sprites");
        for (const json& action : array_of(sprites, "actions", where + ".sprites")) {
            const std::string at = where + ".sprites.actions";
            std::string name = text_of(action, "name", at);
            // An action with copyOf goes to sprites_copy_of only and never gets a map entry.
            if (auto copy_of = optional_text_of(action, "copyOf", at)) {
                details.sprites_copy_of.emplace_back(std::move(name), std::move(*copy_of));
            } else {
                // An absent or null animUrl maps to "". A repeated name overwrites the earlier map
                // entry, while copies keep duplicates.
                details.sprites[name] = optional_text_of(action, "animUrl", at).value_or("");
            }
        }
        result.push_back(std::move(details));
    }
    return result;
}

lximage::Image SpriteCollabSession::fetch_portrait_sheet(const MonsterFormDetails& form) {
    // No address means no request at all, just a default image.
    if (!form.portrait_sheet_url) return {};
    const std::vector<uint8_t> bytes = download(*form.portrait_sheet_url);
    try {
        return lximage::Image::read_png(bytes).to_rgba();
    } catch (const lxbase::Error& error) {
        throw SpriteCollabError("The portrait sheet of " + form.full_form_name + " is no readable PNG: " + error.what());
    }
}

std::vector<std::optional<FetchedSprite>> SpriteCollabSession::fetch_sprites(
    const std::vector<std::pair<int, std::string>>& forms, const std::vector<std::optional<uint16_t>>& sprite_ids,
    bool copy_to_event_sleep_if_missing) {
    const json data =
        json::parse(run_operation(std::string(fetch_sprites_graphql()), json{{"forms", refs_of(forms)}}.dump()));
    // Each returned form's (monster id, path) key, with its archive address if any.
    std::vector<std::pair<std::pair<int, std::string>, std::optional<std::string>>> archives;
    for (const json& form : array_of(data, "forms", "data")) {
        const int id = int_of(form, "monsterId", "form");
        std::string path = text_of(form, "path", "form");
        const std::string where = "form " + std::to_string(id) + "/" + path;
        auto zip = optional_text_of(member(form, "sprites", where), "zipUrl", where + ".sprites");
        archives.push_back({{id, std::move(path)}, std::move(zip)});
    }

    std::vector<std::optional<FetchedSprite>> result;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        // Matched on the exact pair; a form the server left out, or one without an archive, yields
        // nullopt at its position, so the result has one entry per requested form.
        auto found = std::find_if(archives.begin(), archives.end(), [&](const auto& entry) { return entry.first == forms[i]; });
        if (found == archives.end() || !found->second) {
            result.emplace_back();
            continue;
        }
        // The archive is downloaded per form and its temporary file is removed at the end of this
        // iteration; download failures propagate unwrapped.
        const TempZip zip(download(*found->second));
        FetchedSprite fetched;
        try {
            fetched.sprite = FileType::WAN_CHARA.import_sheets_from_zip(zip.path());
            const AnimData anim_data = read_anim_data_of_zip(zip.path());
            fetched.shadow_size = anim_data.shadow_size;
            fetched.sprconf.indices = anim_data.indices;
        } catch (const lxbase::FormatError& error) {
            throw SpriteCollabError("The sprites of form " + forms[i].second + " of monster " +
                                    std::to_string(forms[i].first) + " cannot be read: " + error.what());
        }
        // A missing position or a nullopt id records the names under 0.
        fetched.sprconf.id = i < sprite_ids.size() && sprite_ids[i] ? *sprite_ids[i] : 0;
        // Each entry's id is set to its index so the two always agree.
        for (auto& [index, entry] : fetched.sprconf.indices) entry.id = index;
        // Runs after the ids are set; entries it adds already carry their index.
        if (copy_to_event_sleep_if_missing) copy_sleep(*fetched.sprite, fetched.sprconf);
        result.emplace_back(std::move(fetched));
    }
    return result;
}

std::vector<std::pair<MonsterFormDetails, lximage::Image>> load_monster_forms(SpriteCollabSession& session,
                                                                              int monster_id,
                                                                              const std::vector<std::string>& paths) {
    std::vector<std::pair<int, std::string>> forms;
    forms.reserve(paths.size());
    for (const std::string& path : paths) forms.emplace_back(monster_id, path);
    std::vector<MonsterFormDetails> details = session.monster_form_details(forms);
    // An empty answer (all paths unknown or none given) fails rather than returning nothing.
    if (details.empty()) invalid("No form.");
    // The stable sort keeps the server's order among forms with equal paths.
    std::stable_sort(details.begin(), details.end(),
                     [](const MonsterFormDetails& a, const MonsterFormDetails& b) { return a.form_path < b.form_path; });
    std::vector<std::pair<MonsterFormDetails, lximage::Image>> loaded;
    loaded.reserve(details.size());
    for (MonsterFormDetails& form : details) {
        // Sheets are fetched one after another; one failure throws and discards everything loaded
        // so far.
        lximage::Image sheet = session.fetch_portrait_sheet(form);
        loaded.emplace_back(std::move(form), std::move(sheet));
    }
    return loaded;
}

}  // namespace lanternox_files::spritecollab
