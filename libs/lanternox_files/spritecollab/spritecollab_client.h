#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "image/image.h"
#include "lanternox_files/static_data/pmd2_sprite.h"

namespace lxhttp {
class Session;
}

namespace lanternox_files {
class WanFile;
}

// The client of the online sprite repository: a GraphQL service (schema in
// docs/sprite_repository_schema.graphql) that lists monsters and their forms, and hands out each
// form's portrait sheet and sprite archive. Everything here blocks; callers run it on worker
// threads, one session per thread.
namespace lanternox_files::spritecollab {

// The address the browser starts with. A placeholder: no such service answers it; any server
// speaking the schema can be set instead.
inline constexpr const char* DEFAULT_SERVER = "https://sprites.lanternox.example.org/graphql";

// A failed exchange with the repository: no connection, a time-out, an answer too large, a status
// other than 200, an answer that is no JSON or not of the schema, or the service's own errors.
class SpriteCollabError : public lxbase::Error {
public:
    using lxbase::Error::Error;
};

// An artist to be credited. `id` always has a value; the others may be absent.
struct Credit {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> discord_handle;
    std::optional<std::string> contact;

    friend bool operator==(const Credit&, const Credit&) = default;
};

// One line of credits: the name, else the handle, else the id (an empty text counts as given),
// then " (contact)" when a contact is given.
std::string parse_credit(const Credit& credit);
// One line per credit, trailing whitespace removed; "n/a" when there is none.
std::string credits_text(const std::vector<Credit>& credits);

// One form of the repository's monster list.
struct MonsterFormInfoWithPortrait {
    int monster_id = 0;
    std::string monster_name;
    std::string form_path;
    // Only asked for when listing with portraits; absent when the form has none.
    std::optional<std::string> portrait_sheet_url;
};

// Everything the browser shows of one form.
struct MonsterFormDetails {
    int monster_id = 0;
    std::string form_path;
    std::string monster_name;
    std::string full_form_name;
    // Animation name -> the address of its own sheet (empty when the server offers none).
    std::map<std::string, std::string> sprites;
    // Animation name -> the name of the animation it reuses, in the server's order.
    std::vector<std::pair<std::string, std::string>> sprites_copy_of;
    std::vector<Credit> portrait_credits;
    std::vector<Credit> sprite_credits;
    std::optional<std::string> portrait_sheet_url;
    std::optional<std::string> sprites_zip_url;
};

// A form's sprite as the editor stores it.
struct FetchedSprite {
    std::shared_ptr<WanFile> sprite;
    // The animation names by index, under the sprite id that was asked for (0 when none was).
    Pmd2Sprite sprconf;
    // The shadow size of the archive's AnimData.xml.
    int shadow_size = 0;
};

// Where copies of the Sleep animation go (animation index and name) when asked for and missing.
struct SleepCopyTarget {
    uint16_t index;
    const char* name;
};
inline constexpr SleepCopyTarget SLEEP_COPY_TARGETS[] = {{9, "EventSleep"}, {23, "Laying"}, {10, "Waking"}};

// Limits of every exchange; tests shorten them.
struct ClientLimits {
    std::chrono::milliseconds connect_timeout{10000};
    std::chrono::milliseconds total_timeout{60000};
    // GraphQL answers.
    std::size_t max_answer_bytes = 8 * 1024 * 1024;
    // Portrait sheets and sprite archives.
    std::size_t max_download_bytes = 64 * 1024 * 1024;
};

class SpriteCollabSession;

// One configured server. `server_url` without "http://" or "https://" gets "https://" with
// `use_ssl`, else "http://". Certificates of https servers are always verified. Sessions are
// independent of each other and of the client, which only holds the configuration.
class SpriteCollabClient {
public:
    explicit SpriteCollabClient(const std::string& server_url = DEFAULT_SERVER, bool use_ssl = true,
                                ClientLimits limits = {});

    const std::string& server_url() const { return url; }
    bool use_ssl() const { return ssl; }
    const ClientLimits& limits() const { return client_limits; }
    // A new session with a connection handle of its own, for one thread.
    std::unique_ptr<SpriteCollabSession> session() const;

private:
    std::string url;
    bool ssl;
    ClientLimits client_limits;
};

class SpriteCollabSession {
public:
    explicit SpriteCollabSession(const SpriteCollabClient& client);
    ~SpriteCollabSession();
    SpriteCollabSession(const SpriteCollabSession&) = delete;
    SpriteCollabSession& operator=(const SpriteCollabSession&) = delete;

    // Every form of every monster, in the server's order. With `with_portraits` each carries the
    // address of its portrait sheet.
    std::vector<MonsterFormInfoWithPortrait> list_monster_forms(bool with_portraits);
    // The details of the given (monster id, form path) forms; forms the server does not know are
    // left out.
    std::vector<MonsterFormDetails> monster_form_details(const std::vector<std::pair<int, std::string>>& forms);
    // The form's portrait sheet as RGBA; an empty image when the form has no portraits.
    lximage::Image fetch_portrait_sheet(const MonsterFormDetails& form);
    // One result per requested form: its sprite read from the sprite archive, or none when the
    // server has no sprites for it. `sprite_ids` (same length as `forms`, or shorter) gives the
    // sprite id the names are recorded under. With `copy_to_event_sleep_if_missing`, the Sleep
    // animation is copied to every SLEEP_COPY_TARGETS index that the archive leaves empty.
    std::vector<std::optional<FetchedSprite>> fetch_sprites(const std::vector<std::pair<int, std::string>>& forms,
                                                            const std::vector<std::optional<uint16_t>>& sprite_ids,
                                                            bool copy_to_event_sleep_if_missing);

private:
    // The `data` object of the operation's answer, as JSON text.
    std::string run_operation(const std::string& document, const std::string& variables_json);
    std::vector<uint8_t> download(const std::string& address);

    std::string url;
    ClientLimits limits;
    std::unique_ptr<lxhttp::Session> http;
};

// The details of all forms of a monster sorted by form path, each with its portrait sheet fetched
// in that order: what the browser shows of one monster. No form at all fails with
// "Invalid result returned: No form.".
std::vector<std::pair<MonsterFormDetails, lximage::Image>> load_monster_forms(SpriteCollabSession& session,
                                                                              int monster_id,
                                                                              const std::vector<std::string>& paths);

// The name of a form page: the full form name with the first occurrence of the monster's name
// removed and leading blanks stripped, or "Normal" when nothing is left.
std::string form_page_name(const MonsterFormDetails& form);

}  // namespace lanternox_files::spritecollab
