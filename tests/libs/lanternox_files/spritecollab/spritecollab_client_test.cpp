/*
 * Tests for the SpriteCollab client, run against a local server built from fixed monster data that
 * records each operation name and its JSON variables. The tests cover listing forms, loading form
 * details with portrait sheets and credits, and formatting credits and page names. They also cover
 * turning failed HTTP or GraphQL exchanges into SpriteCollabError, adding a URL scheme by the SSL
 * flag, and fetching sprite archives. For fetched sprites the tests check the animation names, the
 * shadow size, and the sleep animations copied to further indices.
 */
#include "lanternox_files/spritecollab/spritecollab_client.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lanternox_files/wan/wan_file.h"
#include "support/spritecollab_canned_server.h"

namespace lanternox_files::spritecollab {
namespace {

using namespace std::chrono_literals;
using lxtest::ServedResponse;
using lxtest::spritecollab::CannedForm;
using lxtest::spritecollab::CannedMonster;
using lxtest::spritecollab::CannedSpriteServer;
using nlohmann::json;

// Monster 25's forms are listed out of path order (0001, 0000, 0002) so that the tests can tell
// kept server order from sorted order. The shiny form has neither portraits nor sprites.
std::vector<CannedMonster> sample_monsters() {
    CannedForm winter{.path = "0001", .full_name = "Sparkmouse Winter"};
    // The three portrait credits cover every field set, every optional field null, and empty
    // strings, which the formatting test expects to differ.
    winter.portrait_credits = R"([{"id":"a1","name":"Ann","discordHandle":"ann#1","contact":"ann@example.org"},
                                  {"id":"b2","name":null,"discordHandle":null,"contact":null},
                                  {"id":"c3","name":"","discordHandle":"cee","contact":""}])";
    winter.sprite_credits = R"([{"id":"d4","discordHandle":"dee"}])";
    // An action with a non-empty second value copies another action. Such actions come back in
    // sprites_copy_of instead of sprites.
    winter.actions = {{"Walk", ""}, {"Sleep", ""}, {"Idle", ""}, {"EventSleep", "Sleep"}, {"Hop", "Walk"}};
    CannedForm base{.path = "0000", .full_name = "Sparkmouse"};
    CannedForm shiny{.path = "0002", .full_name = "Sparkmouse Shiny", .portraits = false, .sprites = false};
    return {{1, "Leafling", {{.path = "0000", .full_name = "Leafling"}}},
            {25, "Sparkmouse", {winter, base, shiny}}};
}

// Short limits keep a failing exchange from stalling the run. The failure test lowers the total
// timeout further, to 300 ms.
ClientLimits short_limits() {
    ClientLimits limits;
    limits.connect_timeout = 2000ms;
    limits.total_timeout = 2000ms;
    return limits;
}

TEST(SpritecollabClient, ListsEveryFormWithTheVariablesOfTheQuery) {
    CannedSpriteServer server(sample_monsters());
    SpriteCollabClient client(server.url(), true, short_limits());
    // Monster 1 has one form and monster 25 has three, so the flat list holds four entries. The
    // true argument becomes the withPortraits variable checked at the end.
    const auto forms = client.session()->list_monster_forms(true);
    ASSERT_EQ(forms.size(), 4u);
    EXPECT_EQ(forms[0].monster_id, 1);
    EXPECT_EQ(forms[0].monster_name, "Leafling");
    // The server's order is kept: the base form of 25 is not its first.
    std::vector<std::string> paths;
    for (const auto& form : forms) {
        if (form.monster_id == 25) paths.push_back(form.form_path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"0001", "0000", "0002"}));
    // forms[1] is the winter form of 25, which has portraits, so it has a sheet URL. forms[3] is
    // the shiny form, built with portraits off, so it has none.
    EXPECT_TRUE(forms[1].portrait_sheet_url.has_value());
    EXPECT_FALSE(forms[3].portrait_sheet_url.has_value());
    const auto calls = server.calls();
    // All forms arrive in one GraphQL request, with no follow-up calls per monster.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "ListMonsterForms");
    EXPECT_EQ(calls[0].second, json({{"withPortraits", true}}));
}

TEST(SpritecollabClient, LoadsFormsSortedByPathWithSheetsAndCredits) {
    CannedSpriteServer server(sample_monsters());
    SpriteCollabClient client(server.url(), true, short_limits());
    auto session = client.session();
    // The forms are requested in the order given, but the result comes back sorted by form path.
    const auto loaded = load_monster_forms(*session, 25, {"0001", "0000", "0002"});
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].first.form_path, "0000");
    EXPECT_EQ(loaded[1].first.form_path, "0001");
    EXPECT_EQ(loaded[2].first.form_path, "0002");
    // The variables name the forms in the order asked.
    const auto calls = server.calls();
    ASSERT_GE(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "MonsterFormDetails");
    EXPECT_EQ(calls[0].second["forms"], json::parse(R"([{"monsterId":25,"formPath":"0001"},
        {"monsterId":25,"formPath":"0000"},{"monsterId":25,"formPath":"0002"}])"));
    // Sheets are fetched where the form has them, as RGBA of the sheet's size.
    EXPECT_EQ(loaded[0].second, server.sheet_of(25));
    EXPECT_TRUE(loaded[2].second.empty());
    EXPECT_EQ(server.count("GET"), 2u);

    const MonsterFormDetails& winter = loaded[1].first;
    EXPECT_EQ(winter.monster_name, "Sparkmouse");
    EXPECT_EQ(winter.full_form_name, "Sparkmouse Winter");
    std::vector<std::string> names;
    // The sprites map yields its names sorted (Idle, Sleep, Walk), unlike the Walk, Sleep, Idle
    // order of the actions. The copy actions are left out here.
    for (const auto& [name, url] : winter.sprites) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Idle", "Sleep", "Walk"}));
    EXPECT_EQ(winter.sprites_copy_of,
              (std::vector<std::pair<std::string, std::string>>{{"EventSleep", "Sleep"}, {"Hop", "Walk"}}));
    const std::vector<Credit> portrait_credits = {{"a1", "Ann", "ann#1", "ann@example.org"},
                                                  {"b2", std::nullopt, std::nullopt, std::nullopt},
                                                  {"c3", "", "cee", ""}};
    EXPECT_EQ(winter.portrait_credits, portrait_credits);
    // Name and contact; the id only; an empty name and contact still count as given.
    EXPECT_EQ(credits_text(winter.portrait_credits), "Ann (ann@example.org)\nb2\n ()");
    EXPECT_EQ(credits_text(winter.sprite_credits), "dee");
    // An empty credit list gives the placeholder text rather than an empty string.
    EXPECT_EQ(credits_text({}), "n/a");
    // Path 0000 is shown as Normal, and the winter form's full name "Sparkmouse Winter" gives the
    // page name "Winter".
    EXPECT_EQ(form_page_name(loaded[0].first), "Normal");
    EXPECT_EQ(form_page_name(winter), "Winter");
}

TEST(SpritecollabClient, NoFormAtAllIsAnInvalidResult) {
    CannedSpriteServer server(sample_monsters());
    SpriteCollabClient client(server.url(), true, short_limits());
    auto session = client.session();
    try {
        // The canned data has no monster 999, so the reply holds no form, and the error message is
        // checked word for word.
        load_monster_forms(*session, 999, {"0000"});
        FAIL() << "no error";
    } catch (const SpriteCollabError& error) {
        EXPECT_STREQ(error.what(), "Invalid result returned: No form.");
    }
}

TEST(SpritecollabClient, FailedExchangesRaise) {
    struct Case {
        const char* name;
        ServedResponse response;
        const char* message_part;
    };
    // 64 KiB of padding pushes the body past the 32 KiB max_answer_bytes set in the loop.
    const std::string big(64 * 1024, ' ');
    // The cases are: an HTTP error status, GraphQL errors with or without data, truncated JSON, a
    // reply with no data, a string where an integer id belongs, a body over the answer limit, and
    // a response held past the timeout.
    const std::vector<Case> cases = {
        {"status 500", {.status = 500, .body = R"({"data":{"monsters":[]}})"}, "status 500"},
        {"GraphQL errors", {.body = R"({"data":null,"errors":[{"message":"rate limited"}]})"}, "rate limited"},
        {"errors beside data", {.body = R"({"data":{"monsters":[]},"errors":[{"message":"partial"}]})"}, "partial"},
        {"bad JSON", {.body = R"({"data":{"monsters":[)"}, "not valid JSON"},
        {"no data", {.body = R"({"extensions":{}})"}, "no data"},
        {"wrong type", {.body = R"({"data":{"monsters":[{"id":"25","name":"X","forms":[]}]}})"}, "not an integer"},
        {"oversized", {.body = R"({"data":{"monsters":[]}})" + big}, "too large"},
        {"time-out", {.body = R"({"data":{"monsters":[]}})", .held = true}, "could not be reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CannedSpriteServer server(sample_monsters());
        // The override answers every operation, so the very first list request receives the
        // failing response.
        server.set_override([&](const std::string&, const json&) { return std::optional<ServedResponse>(c.response); });
        ClientLimits limits = short_limits();
        limits.total_timeout = 300ms;
        limits.max_answer_bytes = 32 * 1024;
        SpriteCollabClient client(server.url(), true, limits);
        try {
            client.session()->list_monster_forms(true);
            ADD_FAILURE() << "no error";
        } catch (const SpriteCollabError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos) << error.what();
        }
    }
}

TEST(SpritecollabClient, AddressesWithoutSchemeFollowTheSslFlag) {
    // An address without a scheme gets https when the flag is true and http when it is false. An
    // explicit http scheme is kept even when the flag is true.
    EXPECT_EQ(SpriteCollabClient("sprites.example.org/graphql", true).server_url(), "https://sprites.example.org/graphql");
    EXPECT_EQ(SpriteCollabClient("127.0.0.1:8/graphql", false).server_url(), "http://127.0.0.1:8/graphql");
    EXPECT_EQ(SpriteCollabClient("http://127.0.0.1:8/q", true).server_url(), "http://127.0.0.1:8/q");
    EXPECT_EQ(SpriteCollabClient().server_url(), DEFAULT_SERVER);
}

TEST(SpritecollabClient, FetchesSpritesWithNamesShadowAndSleepCopies) {
    CannedSpriteServer server(sample_monsters());
    SpriteCollabClient client(server.url(), true, short_limits());
    auto session = client.session();
    // fetch_sprites returns one optional per requested form, in request order. Form 0002 has no
    // sprites and monster 77 is unknown, so both give nullopt.
    const std::vector<std::pair<int, std::string>> forms = {{25, "0001"}, {25, "0002"}, {77, "0000"}};
    const auto copied = session->fetch_sprites(forms, {uint16_t{12}}, true);
    ASSERT_EQ(copied.size(), 3u);
    // A form without sprites, and one the server does not know, give none.
    EXPECT_FALSE(copied[1].has_value());
    EXPECT_FALSE(copied[2].has_value());
    ASSERT_TRUE(copied[0].has_value());
    const FetchedSprite& sprite = *copied[0];
    // Fetched with the flag set, the archive's six groups grow to 24. Sleep at index 5 is copied
    // to 9, 10 and 23, which are named EventSleep, Waking and Laying.
    EXPECT_EQ(sprite.shadow_size, 2);
    EXPECT_EQ(sprite.sprconf.id, 12);
    std::map<uint16_t, Pmd2Index> names = {{0, {0, {"Walk"}}}, {5, {5, {"Sleep"}}}, {9, {9, {"EventSleep"}}},
                                           {10, {10, {"Waking"}}}, {23, {23, {"Laying"}}}};
    EXPECT_EQ(sprite.sprconf.indices, names);
    ASSERT_EQ(sprite.sprite->anim_groups.size(), 24u);
    // Each copy target must hold exactly the same group data as Sleep at index 5.
    for (size_t target : {9u, 10u, 23u}) EXPECT_EQ(sprite.sprite->anim_groups[target], sprite.sprite->anim_groups[5]);
    EXPECT_EQ(server.calls()[0].first, "FetchSprites");
    EXPECT_EQ(server.calls()[0].second["forms"].size(), 3u);

    // Without the flag the archive is taken as it is; no sprite id records under 0.
    const auto plain = session->fetch_sprites({{25, "0001"}}, {std::nullopt}, false);
    ASSERT_TRUE(plain[0].has_value());
    EXPECT_EQ(plain[0]->sprconf.id, 0);
    EXPECT_EQ(plain[0]->sprconf.indices.size(), 2u);
    EXPECT_EQ(plain[0]->sprite->anim_groups.size(), 6u);
}

TEST(SpritecollabClient, SleepCopiesLeaveTakenIndicesAlone) {
    // An archive that has its own Waking (at another index) keeps it; only the other targets get
    // copies.
    CannedSpriteServer server(sample_monsters());
    const std::string zip = lxtest::spritecollab::canned_sprite_zip();
    server.set_override([&](const std::string& operation, const json& variables) -> std::optional<ServedResponse> {
        // Returning nullopt leaves every other request, including the GraphQL query, to the canned
        // server.
        if (operation != "GET" || variables.get<std::string>().find("/sprites/") == std::string::npos) return std::nullopt;
        lxtest::TempDir temp;
        auto sprite = lxtest::spritecollab::canned_sprite();
        // The archive is given eight groups, and group 7 is filled from group 0 so that it holds
        // data under the name Waking.
        sprite.anim_groups.resize(8);
        sprite.anim_groups[7] = sprite.anim_groups[0];
        Pmd2Sprite names;
        names.indices = {{0, {0, {"Walk"}}}, {5, {5, {"Sleep"}}}, {7, {7, {"Waking"}}}};
        FileType::WAN_CHARA.export_sheets_as_zip(temp.path() / "s.zip", sprite, names);
        std::ifstream in(temp.path() / "s.zip", std::ios::binary);
        // The body is the zip file read back as raw bytes.
        return ServedResponse{.body = std::string(std::istreambuf_iterator<char>(in), {})};
    });
    SpriteCollabClient client(server.url(), true, short_limits());
    const auto result = client.session()->fetch_sprites({{25, "0000"}}, {}, true);
    ASSERT_TRUE(result[0].has_value());
    const auto& indices = result[0]->sprconf.indices;
    // Waking stays at index 7, so no copy goes to index 10. EventSleep at 9 and Laying at 23 are
    // still added.
    EXPECT_EQ(indices.at(7).names, std::vector<std::string>{"Waking"});
    EXPECT_FALSE(indices.contains(10));
    EXPECT_TRUE(indices.contains(9));
    EXPECT_TRUE(indices.contains(23));
}

TEST(SpritecollabClient, UnreadableAssetsRaise) {
    CannedSpriteServer server(sample_monsters());
    server.set_override([](const std::string& operation, const json&) -> std::optional<ServedResponse> {
        // Every GET returns bytes that are neither an image nor an archive. Both sheet loading and
        // sprite fetching must report this as SpriteCollabError.
        if (operation == "GET") return ServedResponse{.body = "this is no PNG and no zip"};
        return std::nullopt;
    });
    SpriteCollabClient client(server.url(), true, short_limits());
    auto session = client.session();
    EXPECT_THROW(load_monster_forms(*session, 25, {"0000"}), SpriteCollabError);
    EXPECT_THROW(session->fetch_sprites({{25, "0000"}}, {}, true), SpriteCollabError);
}

}  // namespace
}  // namespace lanternox_files::spritecollab
