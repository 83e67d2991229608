#include "lanternox/core/reports/sentry.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <stdexcept>

#include "lanternox/core/reports/capture_error.h"
#include "lanternox/core/reports/report_state.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/logging/profiling.h"
#include "lanternox/core/reports/sentry_transport.h"
#include "lanternox/support/error_test_support.h"
#include "lanternox/support/report_support.h"
#include "lanternox_files/core/model.h"

namespace lanternox {
namespace {

using test::Json;

class NamedModel final : public lanternox_files::Model {
public:
    std::string to_string() const override { return "Bma(layers=2)"; }
    std::unique_ptr<lanternox_files::Model> clone() const override { return std::make_unique<NamedModel>(); }
};

ReportState shown_view(std::function<std::optional<DebuggingInfo>()> debugging_info = {}) {
    ReportState state;
    state.window = {.width = 1200, .height = 800};
    state.rom_filename = "LANTERNOX";
    state.rom_edition = "EoS_EU";
    state.module = "MapBgModule";
    state.view = "LxMapBgBgPage";
    state.collect_debugging_info = std::move(debugging_info);
    return state;
}

std::exception_ptr program_fault() {
    try {
        throw std::out_of_range("Chunk index 812 is past the end of the chunk table");
    } catch (...) {
        return std::current_exception();
    }
}

class SentryTest : public ::testing::Test {
protected:
    void SetUp() override {
        sentry::reset_for_tests();
        config.allow_reports(true);
        set_report_state_provider([] { return shown_view(); });
    }
    void TearDown() override {
        sentry::reset_for_tests();
        set_report_state_provider(nullptr);
    }

    void start() {
        LanternoxSettingsStore settings;
        sentry::init(settings);
        ASSERT_TRUE(sentry::is_enabled());
    }

    // The event of one capture as the service received it.
    Json captured(std::exception_ptr error, const ErrorContext& context) {
        auto id = capture_error(error, context);
        EXPECT_TRUE(id.has_value());
        auto envelope = service.wait_for("event");
        EXPECT_TRUE(envelope.has_value());
        if (!envelope) return {};
        EXPECT_EQ(envelope->header.value("event_id", ""), id.value_or("?"));
        return envelope->item("event")->payload;
    }

    static std::vector<std::string> context_names(const Json& event) {
        std::vector<std::string> names;
        for (const auto& [name, value] : event.at("contexts").items()) names.push_back(name);
        return names;
    }

    test::TempConfigDir config;
    test::FakeReportService service;
};

TEST_F(SentryTest, ACaptureCarriesEveryContextInOrderToTheServiceEndpoint) {
    start();
    Json event = captured(program_fault(), {{"message", std::string("Saving failed")}, {"event", int64_t{3}}});

    EXPECT_EQ(context_names(event),
              (std::vector<std::string>{"device", "os", "runtime", "app", "lanternox_state", "config", "error"}));
    const Json& contexts = event["contexts"];
    EXPECT_EQ(contexts["error"], (Json{{"event", 3}, {"message", "Saving failed"}}));
    EXPECT_GT(contexts["device"]["memory_size"].get<uint64_t>(), 0u);
    EXPECT_EQ(contexts["config"]["General"]["send_error_reports"], "1");
    const Json& state = contexts["lanternox_state"]["lanternox"];
    EXPECT_EQ(state["window"], (Json{{"width", 1200}, {"height", 800}}));
    EXPECT_EQ(state["rom"]["filename"], "LANTERNOX");
    EXPECT_EQ(state["module"], "MapBgModule");
    // A module that tells nothing about its view leaves the state empty, not an error.
    EXPECT_TRUE(state["view_state"].is_null());
    EXPECT_TRUE(contexts["lanternox_state"]["ssb_debugger"]["open_scripts"].is_null());

    EXPECT_EQ(event["exception"]["values"][0]["type"], "std::out_of_range");
    EXPECT_EQ(event["exception"]["values"][0]["value"], "Chunk index 812 is past the end of the chunk table");
    EXPECT_EQ(event["environment"], "development");
    EXPECT_EQ(event["server_name"], "n/a");
    EXPECT_EQ(event["user"]["id"], LanternoxSettingsStore().getset_sentry_user_id());

    auto requests = service.server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().target, "/api/42/envelope/");
    EXPECT_EQ(requests.back().header("X-Sentry-Auth"),
              std::string("Sentry sentry_version=7, sentry_key=") + test::TEST_KEY + ", sentry_client=lanternox/dev");
}

TEST_F(SentryTest, ViewStateCarriesTheModulesModelsOrTheFailureToCollectThem) {
    struct Case {
        const char* name;
        std::function<std::optional<DebuggingInfo>()> info;
        Json expected;
    };
    std::vector<Case> cases{
        {"models",
         [] {
             DebuggingInfo info;
             info.models = std::map<std::string, std::shared_ptr<const lanternox_files::Model>>{
                 {"bma", std::make_shared<NamedModel>()}};
             return info;
         },
         Json{{"models", {{"bma", "Bma(layers=2)"}}}, {"additional", nullptr}}},
        {"failure", []() -> std::optional<DebuggingInfo> { throw std::runtime_error("page half built"); },
         Json{{"error_collecting", "page half built"}}},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_report_state_provider([&] { return shown_view(c.info); });
        size_t before = service.count("event");
        ASSERT_TRUE(capture_error(nullptr, {{"message", std::string(c.name)}}));
        ASSERT_TRUE(test::flush_reports());
        ASSERT_EQ(service.count("event"), before + 1);
        auto all = service.envelopes();
        EXPECT_EQ(all.back().item("event")->payload["contexts"]["lanternox_state"]["lanternox"]["view_state"],
                  c.expected);
    }
}

TEST_F(SentryTest, ACollectorThatFailsIsLeftOutAndLogged) {
    start();
    test::LogCapture log;
    // First a report with the state, then one where the state cannot be collected: the second
    // must not show the first one's state.
    captured(nullptr, {{"message", std::string("first")}});
    set_report_state_provider([]() -> ReportState { throw std::runtime_error("no view loaded yet"); });
    ASSERT_TRUE(capture_error(nullptr, {{"message", std::string("second")}}));
    ASSERT_TRUE(test::flush_reports());
    auto all = service.envelopes();
    ASSERT_EQ(service.count("event"), 2u);
    Json second = all.back().item("event")->payload;
    EXPECT_EQ(context_names(second), (std::vector<std::string>{"device", "os", "runtime", "app", "config", "error"}));
    EXPECT_NE(log.text().find("Ignored exception (fn: collect_state_context) while setting up Sentry."),
              std::string::npos)
        << log.text();
}

TEST_F(SentryTest, EventsWithoutFailureAreSentAsMessages) {
    struct Case {
        ErrorContext context;
        const char* expected;
    };
    const Case cases[] = {
        {{{"message", std::string("Could not save the map")}}, "Error without exception: Could not save the map"},
        {{{"controller", std::string("MapBgController")}}, "Unknown event. See context."},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        size_t before = service.count("event");
        ASSERT_TRUE(capture_error(nullptr, c.context));
        ASSERT_TRUE(test::flush_reports());
        ASSERT_EQ(service.count("event"), before + 1);
        Json event = service.envelopes().back().item("event")->payload;
        EXPECT_EQ(event["message"]["formatted"], c.expected);
        EXPECT_FALSE(event.contains("exception"));
    }
}

TEST_F(SentryTest, LogLinesGoAlongAsBreadcrumbs) {
    start();
    auto logger = std::make_shared<spdlog::logger>("lanternox.test.crumbs", sentry::make_breadcrumb_sink());
    logger->set_level(spdlog::level::trace);
    logger->info("Opened ROM demo.nds");
    logger->warn("Palette 3 has only 12 colours");
    Json event = captured(nullptr, {{"message", std::string("after the log lines")}});
    std::vector<std::pair<std::string, std::string>> crumbs;
    for (const auto& crumb : event["breadcrumbs"]["values"]) {
        if (crumb["category"] == "lanternox.test.crumbs") crumbs.emplace_back(crumb["level"], crumb["message"]);
    }
    EXPECT_EQ(crumbs, (std::vector<std::pair<std::string, std::string>>{{"info", "Opened ROM demo.nds"},
                                                                        {"warning", "Palette 3 has only 12 colours"}}));
}

TEST_F(SentryTest, ADevelopmentBuildRunsTheClientWithFullSamplingAndItsDebugLines) {
    test::LogCapture log;
    auto client_logger = get_logger("lanternox.core.sentry_client");
    const auto level_before = client_logger->level();
    client_logger->set_level(spdlog::level::debug);
    start();
    auto client = std::dynamic_pointer_cast<sentry::SentryClient>(crash_report_client());
    ASSERT_TRUE(client);
    EXPECT_TRUE(client->client_options().debug);
    EXPECT_EQ(client->client_options().traces_sample_rate, 1.0);
    EXPECT_EQ(client->client_options().profiles_sample_rate, 1.0);
    auto id = capture_error(nullptr, {{"message", std::string("seen in the log")}});
    ASSERT_TRUE(id);
    ASSERT_TRUE(service.wait_for("event"));
    client_logger->set_level(level_before);
    const std::string text = log.text();
    EXPECT_NE(text.find("lanternox.core.sentry_client - debug - Crash reports on: environment development"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("profiles sample rate 1"), std::string::npos) << text;
    EXPECT_NE(text.find("lanternox.core.sentry_client - debug - Sending event " + *id), std::string::npos) << text;
    // The key of the endpoint never reaches the log.
    EXPECT_EQ(text.find(test::TEST_KEY), std::string::npos);
}

TEST(SentryOptions, FollowTheKindOfBuild) {
    struct Case {
        const char* version;
        const char* environment;
        bool debug;
        double traces;
        double profiles;
    };
    const Case cases[] = {
        {"dev", "development", true, 1.0, 1.0},
        {"1.6.0.dev0+abc1234", "development", false, 0.2, 0.01},
        {"1.6.0", "production", false, 0.2, 0.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const auto options = sentry::options_for_version(c.version);
        EXPECT_EQ(options.environment, c.environment);
        EXPECT_EQ(options.debug, c.debug);
        EXPECT_EQ(options.traces_sample_rate, c.traces);
        EXPECT_EQ(options.profiles_sample_rate, c.profiles);
    }
}

TEST(SentryOptions, AClientWithoutDebugWritesNothingOfItsOwn) {
    test::LogCapture log;
    auto client_logger = get_logger("lanternox.core.sentry_client");
    const auto level_before = client_logger->level();
    client_logger->set_level(spdlog::level::trace);
    {
        test::FakeReportService service;
        auto options = sentry::options_for_version("1.6.0");
        options.dsn = *sentry::Dsn::parse(std::string("http://") + test::TEST_KEY +
                                          "@127.0.0.1:" + std::to_string(service.server.port()) + "/42");
        sentry::SentryClient client(options);
        client.capture_user_feedback({.event_id = "4d2c0e1f9a8b4c7d8e6f5a4b3c2d1e0f",
                                      .email = sentry::FEEDBACK_EMAIL,
                                      .name = "Ana",
                                      .comments = "quiet"});
        ASSERT_TRUE(service.wait_for("user_report"));
    }
    client_logger->set_level(level_before);
    EXPECT_EQ(log.text().find("lanternox.core.sentry_client"), std::string::npos) << log.text();
}

TEST_F(SentryTest, UserFeedbackReachesTheServiceForItsEvent) {
    start();
    sentry::capture_user_feedback({.event_id = "4d2c0e1f9a8b4c7d8e6f5a4b3c2d1e0f",
                                   .email = sentry::FEEDBACK_EMAIL,
                                   .name = "Ana",
                                   .comments = "It happened while importing a PNG."});
    auto envelope = service.wait_for("user_report");
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->header["event_id"], "4d2c0e1f9a8b4c7d8e6f5a4b3c2d1e0f");
    EXPECT_TRUE(envelope->header.contains("sent_at"));
    EXPECT_EQ(envelope->item("user_report")->payload, (Json{{"event_id", "4d2c0e1f9a8b4c7d8e6f5a4b3c2d1e0f"},
                                                            {"name", "Ana"},
                                                            {"email", sentry::FEEDBACK_EMAIL},
                                                            {"comments", "It happened while importing a PNG."}}));
}

TEST_F(SentryTest, TransactionsAndTheirSpansReachTheService) {
    start();
    {
        auto transaction = record_transaction("__open-rom");
        transaction.set_tag("rom-edition", "EoS_EU");
        auto span = record_span("open-rom-file", "demo.nds");
    }
    auto envelope = service.wait_for("transaction");
    ASSERT_TRUE(envelope);
    Json transaction = envelope->item("transaction")->payload;
    EXPECT_EQ(transaction["transaction"], "__open-rom");
    EXPECT_EQ(transaction["tags"]["rom-edition"], "EoS_EU");
    ASSERT_EQ(transaction["spans"].size(), 1u);
    EXPECT_EQ(transaction["spans"][0]["op"], "open-rom-file");
    EXPECT_EQ(transaction["spans"][0]["parent_span_id"], transaction["contexts"]["trace"]["span_id"]);
}

TEST_F(SentryTest, StoppingWithdrawsAtOnceAndStartingAgainResumes) {
    start();
    // The run's session opens with the start; what is already on the wire cannot be called back.
    ASSERT_TRUE(service.wait_for("session"));
    sentry::stop();
    EXPECT_FALSE(sentry::is_enabled());
    test::LogCapture log;
    ASSERT_TRUE(test::flush_reports());
    size_t before = service.server.requests().size();
    EXPECT_FALSE(capture_error(program_fault(), {}));
    sentry::capture_user_feedback({.event_id = "x", .email = "", .name = "Anonymous", .comments = "c"});
    { auto transaction = record_transaction("__save-rom"); }
    // Whatever these queued has reached the service once the queue is flushed.
    ASSERT_TRUE(test::flush_reports());
    EXPECT_EQ(service.server.requests().size(), before);

    LanternoxSettingsStore settings;
    sentry::init(settings);
    EXPECT_TRUE(sentry::is_enabled());
    captured(nullptr, {{"message", std::string("back on")}});
}

TEST_F(SentryTest, ADevelopmentBuildWithoutTheVariableNeverSends) {
    lxtest::ScopedEnv no_enable("LANTERNOX_DEV_ENABLE_SENTRY", nullptr);
    test::LogCapture log;
    LanternoxSettingsStore settings;
    sentry::init(settings);
    sentry::init(settings);
    EXPECT_FALSE(sentry::is_enabled());
    EXPECT_FALSE(capture_error(program_fault(), {}));
    std::string text = log.text();
    const std::string warning = "Skipped enabling Sentry for development setup.";
    ASSERT_NE(text.find(warning), std::string::npos);
    EXPECT_EQ(text.find(warning, text.find(warning) + 1), std::string::npos) << "warned twice";
    // No client was made, so nothing can be on its way either.
    EXPECT_FALSE(test::has_report_client());
    EXPECT_TRUE(service.server.requests().empty());
}

TEST_F(SentryTest, AnEndpointThatIsNoAddressLeavesReportsOffWithoutLoggingIt) {
    const char* endpoint = "https://notakey@reports.example.org/abc";
    lxtest::ScopedEnv bad("LANTERNOX_SENTRY_ENDPOINT", endpoint);
    test::LogCapture log;
    LanternoxSettingsStore settings;
    sentry::init(settings);
    EXPECT_FALSE(sentry::is_enabled());
    EXPECT_NE(log.text().find("Failed setting up Sentry"), std::string::npos);
    EXPECT_EQ(log.text().find("notakey"), std::string::npos);
}

TEST(ReleaseVersion, FollowsTheVersionOrTheCommit) {
    struct Case {
        const char* raw;
        bool dev;
        std::optional<std::string> commit;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"1.6.0.dev0+abc1234", false, std::nullopt, "abc1234"},
        {"1.6.0.dev0+abc1234", true, "ffffffffffff", "abc1234"},
        {"1.6.0", false, "ffffffffffff", "1.6.0"},
        {"unknown", true, "0123456789abcdef0123456789abcdef01234567\n", "01234567"},
        {"unknown", true, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(sentry::release_version_of(c.raw, c.dev, [&] { return c.commit; }), c.expected);
    }
}

TEST(ReleaseVersion, ADevelopmentCheckoutIsNamedByItsCommit) {
    auto release = sentry::release_version(true);
    ASSERT_TRUE(release.has_value());
    EXPECT_EQ(release->size(), 8u);
    EXPECT_EQ(release->find_first_not_of("0123456789abcdef"), std::string::npos) << *release;
}

TEST(Dsn, AcceptsOnlyAddressesWithAPublicKeyAndProject) {
    struct Case {
        const char* address;
        const char* envelope_url;  // nullptr: refused
    };
    const Case cases[] = {
        {"https://0123abcd@reports.example.org/42", "https://reports.example.org/api/42/envelope/"},
        {"http://0123abcd@127.0.0.1:8123/sub/path/7/", "http://127.0.0.1:8123/sub/path/api/7/envelope/"},
        {"https://0123abcd:s3cr3t@reports.example.org/42", nullptr},
        {"https://reports.example.org/42", nullptr},
        {"ftp://0123abcd@reports.example.org/42", nullptr},
        {"https://0123abcd@reports.example.org/project", nullptr},
        {"https://0123abcd@reports.example.org", nullptr},
        {"https://0123abcd@evil host/42", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto dsn = sentry::Dsn::parse(c.address);
        if (c.envelope_url == nullptr) {
            EXPECT_FALSE(dsn.has_value());
        } else {
            ASSERT_TRUE(dsn.has_value());
            EXPECT_EQ(dsn->envelope_url(), c.envelope_url);
            EXPECT_EQ(dsn->public_key, "0123abcd");
        }
    }
}

TEST(EnvelopeTransport, RetriesFailuresThreeTimesAndRefusalsNever) {
    struct Case {
        std::vector<int> answers;  // status of each try, the last repeated
        size_t expected_tries;
    };
    const Case cases[] = {
        {{200}, 1}, {{503, 503, 200}, 3}, {{500}, 3}, {{429, 200}, 2}, {{400}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers.front());
        std::atomic<size_t> tries{0};
        lxtest::LoopbackHttpServer server([&](const lxtest::ServedRequest&) {
            size_t index = tries++;
            lxtest::ServedResponse response;
            response.status = c.answers[std::min(index, c.answers.size() - 1)];
            return response;
        });
        auto dsn = sentry::Dsn::parse("http://abcd@127.0.0.1:" + std::to_string(server.port()) + "/1");
        ASSERT_TRUE(dsn);
        sentry::EnvelopeTransport transport(*dsn, "lanternox/test", {.first_backoff = std::chrono::milliseconds(10)});
        ASSERT_TRUE(transport.send("{}\n"));
        ASSERT_TRUE(transport.flush(std::chrono::seconds(5)));
        EXPECT_EQ(tries.load(), c.expected_tries);
    }
}

TEST(EnvelopeTransport, SendingNeverWaitsForTheNetworkAndTheQueueIsBounded) {
    // The service holds every answer back until the end: each send below returns while the
    // envelope before it is still waiting for its answer.
    lxtest::LoopbackHttpServer server([](const lxtest::ServedRequest&) {
        lxtest::ServedResponse response;
        response.held = true;
        return response;
    });
    auto dsn = sentry::Dsn::parse("http://abcd@127.0.0.1:" + std::to_string(server.port()) + "/1");
    ASSERT_TRUE(dsn);
    sentry::EnvelopeTransport transport(*dsn, "lanternox/test", {.queue_limit = 2});
    ASSERT_TRUE(transport.send("{\"n\":1}\n"));
    ASSERT_TRUE(server.wait_for_requests(1));
    // The first one is in flight; two more wait, the rest find the queue full.
    std::vector<bool> accepted;
    for (int i = 2; i <= 5; ++i) accepted.push_back(transport.send("{\"n\":" + std::to_string(i) + "}\n"));
    EXPECT_EQ(accepted, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(server.answers_sent(), 0u) << "a send waited for the service";
    EXPECT_FALSE(transport.flush(std::chrono::milliseconds(0)));

    server.release_held();
    ASSERT_TRUE(transport.flush(std::chrono::seconds(10)));
    std::vector<std::string> bodies;
    for (const auto& request : server.requests()) bodies.push_back(request.body);
    EXPECT_EQ(bodies, (std::vector<std::string>{"{\"n\":1}\n", "{\"n\":2}\n", "{\"n\":3}\n"}));
}

}  // namespace
}  // namespace lanternox
