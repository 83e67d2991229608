#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lanternox/core/logging/crash_report_client.h"
#include "lanternox/core/reports/sentry_client.h"
#include "support/loopback_http_server.h"
#include "support/scoped_env.h"

namespace lanternox::test {

using Json = nlohmann::ordered_json;

// One item of an envelope: its header and its parsed payload.
struct EnvelopeItem {
    Json header;
    Json payload;
};

struct Envelope {
    Json header;
    std::vector<EnvelopeItem> items;

    // The first item of `type`, or nothing.
    const EnvelopeItem* item(const std::string& type) const {
        for (const auto& entry : items) {
            if (entry.header.value("type", "") == type) return &entry;
        }
        return nullptr;
    }
};

// Reads an envelope as the service does: a header line, then per item a header line and exactly
// `length` bytes of payload followed by a line break. Fails the test on any deviation.
inline Envelope parse_envelope(const std::string& body) {
    Envelope envelope;
    auto line_end = body.find('\n');
    EXPECT_NE(line_end, std::string::npos) << body;
    if (line_end == std::string::npos) return envelope;
    envelope.header = Json::parse(body.substr(0, line_end));
    size_t at = line_end + 1;
    while (at < body.size()) {
        line_end = body.find('\n', at);
        EXPECT_NE(line_end, std::string::npos);
        if (line_end == std::string::npos) break;
        EnvelopeItem item;
        item.header = Json::parse(body.substr(at, line_end - at));
        size_t length = item.header.at("length").get<size_t>();
        at = line_end + 1;
        EXPECT_LE(at + length, body.size());
        item.payload = Json::parse(body.substr(at, length));
        at += length;
        EXPECT_EQ(body[at], '\n');
        at += 1;
        envelope.items.push_back(std::move(item));
    }
    return envelope;
}

// Whether a crash-report client was set up in this process (running or paused).
inline bool has_report_client() {
    return std::dynamic_pointer_cast<sentry::SentryClient>(crash_report_client()) != nullptr;
}

// Waits until the crash-report client has handed every report it queued to the service or dropped
// it: after this, what the service received is all it will receive of what was captured so far.
// False when no client was set up or the bound passed first.
inline bool flush_reports(std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    auto client = std::dynamic_pointer_cast<sentry::SentryClient>(crash_report_client());
    return client && client->transport().flush(bound);
}

inline constexpr const char* TEST_KEY = "0123456789abcdef0123456789abcdef";

// A local stand-in for the crash-report service: records every envelope and points the client's
// endpoint at itself while it lives. Development builds send only with the enabling variable,
// which it sets too.
class FakeReportService {
public:
    FakeReportService()
        : server([this](const lxtest::ServedRequest&) {
              lxtest::ServedResponse response;
              response.status = status;
              response.body = "{}";
              return response;
          }),
          endpoint("http://" + std::string(TEST_KEY) + "@127.0.0.1:" + std::to_string(server.port()) + "/42"),
          endpoint_env("LANTERNOX_SENTRY_ENDPOINT", endpoint.c_str()),
          enable_env("LANTERNOX_DEV_ENABLE_SENTRY", "1") {}

    // Waits for the first envelope holding an item of `type` (up to 5 s).
    std::optional<Envelope> wait_for(const std::string& type, int timeout_ms = 5000) const {
        for (int waited = 0; waited <= timeout_ms; waited += 20) {
            for (const auto& request : server.requests()) {
                auto envelope = parse_envelope(request.body);
                if (envelope.item(type)) return envelope;
            }
            usleep(20000);
        }
        return std::nullopt;
    }

    std::vector<Envelope> envelopes() const {
        std::vector<Envelope> all;
        for (const auto& request : server.requests()) all.push_back(parse_envelope(request.body));
        return all;
    }

    size_t count(const std::string& type) const {
        size_t found = 0;
        for (const auto& envelope : envelopes()) found += envelope.item(type) ? 1 : 0;
        return found;
    }

    lxtest::LoopbackHttpServer server;
    std::atomic<int> status{200};

private:
    std::string endpoint;
    lxtest::ScopedEnv endpoint_env;
    lxtest::ScopedEnv enable_env;
};

}  // namespace lanternox::test
