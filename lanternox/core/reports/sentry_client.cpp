/*
 * Builds crash-report events, sessions, feedback and performance transactions in the service's
 * envelope format and hands them to a send queue. SentryClient keeps scope state under scope_lock,
 * the contexts and a bounded breadcrumb list, and event_base copies it into every event.
 * Transactions and spans finish on destruction. A TraceRecord shared by one Transaction and its
 * Spans collects finished spans, and a thread-local stack decides which transaction a new span
 * joins. The Transaction sends everything when it finishes. The running flag gates every send, and
 * pause also empties the queue and the breadcrumbs.
 */
#include "lanternox/core/reports/sentry_client.h"

#include <glib.h>

#include <algorithm>

#include <spdlog/spdlog.h>

#include "lanternox/core/reports/error_report.h"
#include "lanternox/core/logging/logger.h"
#include "lanternox/core/settings/version.h"

namespace lanternox::sentry {

namespace {

using Clock = std::chrono::system_clock;

// One open transaction: its spans are gathered here until it ends.
struct TraceRecord {
    // Held weakly so an open transaction does not keep its client alive; finish sends nothing once
    // the client is gone.
    std::weak_ptr<SentryClient> client;
    // random_id removes the four dashes of a UUID, leaving 32 hex digits: the trace id keeps all
    // of them, span ids the first 16.
    std::string trace_id = random_id();
    std::string span_id = random_id(16);
    std::string name;
    Clock::time_point start = Clock::now();
    // Guards tags, spans and open_spans, which the Transaction and its Spans update; name and the
    // ids are set before the record is shared.
    std::mutex lock;
    Json tags = Json::object();
    Json spans = Json::array();
    // Spans that are open, innermost last: the parent of the next one.
    std::vector<std::string> open_spans;
};

// The transactions open on this thread, innermost last: a span belongs to the innermost one.
thread_local std::vector<std::shared_ptr<TraceRecord>> open_transactions;

const std::shared_ptr<spdlog::logger>& sentry_client_logger() {
    static const auto instance = get_logger("lanternox.core.sentry_client");
    return instance;
}

const char* status_of(bool failed) {
    return failed ? "internal_error" : "ok";
}

class Transaction final : public CrashReportSpan {
public:
    explicit Transaction(std::shared_ptr<TraceRecord> opened) : record(std::move(opened)) {
        open_transactions.push_back(record);
    }
    // Destroying an unfinished transaction reports it as failed, so a scope left by an exception
    // shows internal_error; call finish(false) first to report success.
    ~Transaction() override { finish(true); }

    void set_tag(const std::string& key, const std::string& value) override {
        std::lock_guard guard(record->lock);
        record->tags[key] = value;
    }

    void finish(bool failed) override {
        // done makes finish run only once, so the destructor's call after an explicit finish does
        // nothing. The record leaves the thread's stack even when nothing is sent, so a paused
        // client leaves no stale entry there.
        if (done) return;
        done = true;
        std::erase(open_transactions, record);
        auto client = record->client.lock();
        if (!client || !client->is_running()) return;
        Json transaction;
        {
            std::lock_guard guard(record->lock);
            transaction["type"] = "transaction";
            transaction["transaction"] = record->name;
            transaction["start_timestamp"] = iso_time(record->start);
            transaction["timestamp"] = iso_time(Clock::now());
            transaction["tags"] = record->tags;
            // Only spans already finished are copied; a span that finishes after this point is
            // added to the record but never sent.
            transaction["spans"] = record->spans;
            // The transaction's own span id is the root span, the parent of its top-level spans.
            transaction["trace"] = Json{{"trace_id", record->trace_id},
                                        {"span_id", record->span_id},
                                        {"op", record->name},
                                        {"status", status_of(failed)}};
        }
        client->send_transaction(std::move(transaction));
    }

private:
    std::shared_ptr<TraceRecord> record;
    bool done = false;
};

class Span final : public CrashReportSpan {
public:
    Span(std::shared_ptr<TraceRecord> owner, std::string op_name, std::string text)
        : record(std::move(owner)), op(std::move(op_name)), description(std::move(text)) {
        std::lock_guard guard(record->lock);
        // The parent is the innermost open span of the same transaction, or else the root.
        // Transaction T opens A, then A opens B: B's parent is A; once A and B are done, a new
        // span gets T's root as its parent.
        parent_id = record->open_spans.empty() ? record->span_id : record->open_spans.back();
        record->open_spans.push_back(span_id);
    }
    ~Span() override { finish(true); }

    // No lock here: tags belongs to this span alone until finish copies it.
    void set_tag(const std::string& key, const std::string& value) override { tags[key] = value; }

    void finish(bool failed) override {
        if (done) return;
        done = true;
        std::lock_guard guard(record->lock);
        // Removal by id rather than pop_back keeps the other entries right when spans finish out
        // of order.
        std::erase(record->open_spans, span_id);
        record->spans.push_back(Json{{"span_id", span_id},
                                     {"parent_span_id", parent_id},
                                     {"trace_id", record->trace_id},
                                     {"op", op},
                                     {"description", description},
                                     {"start_timestamp", iso_time(start)},
                                     {"timestamp", iso_time(Clock::now())},
                                     {"status", status_of(failed)},
                                     {"tags", tags}});
    }

private:
    std::shared_ptr<TraceRecord> record;
    std::string op;
    std::string description;
    std::string span_id = random_id(16);
    std::string parent_id;
    Clock::time_point start = Clock::now();
    Json tags = Json::object();
    bool done = false;
};

// Called only with a non-null pointer; types other than std::exception and Glib::Error give an
// empty message.
std::string exception_message(std::exception_ptr exc_info) {
    try {
        std::rethrow_exception(exc_info);
    } catch (const std::exception& error) {
        return error.what();
    } catch (const Glib::Error& error) {
        return error.what();
    } catch (...) {
        return "";
    }
}

std::string client_name() {
    return "lanternox/" + version();
}

}  // namespace

// substr clamps, so asking for more than 32 digits returns all 32.
std::string random_id(std::size_t digits) {
    gchar* uuid = g_uuid_string_random();
    std::string id(uuid);
    g_free(uuid);
    std::erase(id, '-');
    return id.substr(0, digits);
}

SentryClient::SentryClient(ClientOptions client_options)
    : options(std::move(client_options)),
      sender(options.dsn, client_name(), options.transport),
      sampler(std::random_device{}()) {
    // The sampler is seeded once from random_device and drawn from only under sampling_lock.
    if (options.debug) {
        // The endpoint stays out of the log: it carries the key.
        sentry_client_logger()->debug(
            "Crash reports on: environment {}, release {}, traces sample rate {}, profiles sample rate {}",
            options.environment, options.release.value_or("none"), options.traces_sample_rate,
            options.profiles_sample_rate);
    }
}

void SentryClient::pause() {
    // running is cleared first so concurrent callers stop adding before the queue and the
    // breadcrumbs are emptied; contexts are kept.
    running = false;
    sender.clear();
    std::lock_guard guard(scope_lock);
    breadcrumbs.clear();
}

void SentryClient::resume() {
    running = true;
}

std::unique_ptr<CrashReportSpan> SentryClient::start_transaction(const std::string& name) {
    if (!running) return nullptr;
    {
        std::lock_guard guard(sampling_lock);
        // A draw in [0,1) that is at or above the rate drops the transaction: a rate of 0.2 keeps
        // about one in five, 1.0 keeps every one and 0 keeps none. Callers must accept null, which
        // also comes back while paused.
        if (std::uniform_real_distribution<double>(0.0, 1.0)(sampler) >= options.traces_sample_rate) {
            if (options.debug) sentry_client_logger()->debug("Transaction {} left out by sampling", name);
            return nullptr;
        }
    }
    auto record = std::make_shared<TraceRecord>();
    record->client = weak_from_this();
    record->name = name;
    return std::make_unique<Transaction>(std::move(record));
}

std::unique_ptr<CrashReportSpan> SentryClient::start_span(const std::string& op, const std::string& description) {
    if (!running) return nullptr;
    // Searches from the innermost transaction outward and skips any that belong to another client,
    // comparing through the weak pointer.
    for (auto it = open_transactions.rbegin(); it != open_transactions.rend(); ++it) {
        if ((*it)->client.lock().get() == this) return std::make_unique<Span>(*it, op, description);
    }
    // A span outside any transaction has nothing to belong to.
    return nullptr;
}

std::optional<std::string> SentryClient::capture(const LanternoxSettingsStore& settings, std::exception_ptr exc_info,
                                                 const ErrorContext& context) {
    if (!running) return std::nullopt;
    Json error_context = Json::object();
    for (const auto& [name, value] : context) error_context[name] = captured_form(value);

    std::vector<std::pair<std::string, std::optional<Json>>> collected;
    // Collectors run outside scope_lock. A collector that throws is logged and recorded as empty,
    // and the empty entry below removes that context's old value.
    for (const auto& collector : context_collectors()) {
        try {
            collected.emplace_back(collector.context, collector.collect(settings));
        } catch (...) {
            get_logger("lanternox.core.sentry")
                ->error("Ignored exception (fn: {}) while setting up Sentry.\n{}", collector.name,
                        format_traceback(std::current_exception()));
            collected.emplace_back(collector.context, std::nullopt);
        }
    }
    // The error context is processed last and replaces the one from the previous capture.
    collected.emplace_back("error", error_context);
    {
        std::lock_guard guard(scope_lock);
        for (auto& [name, value] : collected) {
            // contexts keeps at most one entry per name: an old entry is always erased, and it is
            // put back only when a new value exists.
            auto it = std::find_if(contexts.begin(), contexts.end(), [&](const auto& c) { return c.first == name; });
            if (it != contexts.end()) contexts.erase(it);
            // A context that could not be collected now must not show its state of an earlier report.
            if (value) contexts.emplace_back(name, std::move(*value));
        }
    }

    std::string event_id = random_id();
    Json event = event_base(event_id);
    event["level"] = "error";
    // With a failure, the event gets its type, message and full traceback. Without one, a
    // "message" context value is used: a string as it is, anything else as dumped JSON. With
    // neither, fixed text is sent.
    if (exc_info) {
        event["exception"] =
            Json{{"values", Json::array({Json{{"type", exception_type_name(exc_info)},
                                              {"value", exception_message(exc_info)},
                                              {"mechanism", Json{{"type", "generic"}, {"handled", true}}}}})}};
        event["extra"] = Json{{"traceback", format_traceback(exc_info)}};
    } else if (auto message = context.find("message"); message != context.end()) {
        Json text = captured_form(message->second);
        event["message"] = Json{
            {"formatted", "Error without exception: " + (text.is_string() ? text.get<std::string>() : text.dump())}};
    } else {
        event["message"] = Json{{"formatted", "Unknown event. See context."}};
    }
    // The count goes out with the next session update, which is the one sent by end_session.
    session_errors += 1;
    send("event", event_id, envelope(event_id, {{"event", event}}));
    // The id is returned even when send dropped the event because the queue was full.
    return event_id;
}

void SentryClient::capture_user_feedback(const UserFeedback& feedback) {
    if (!running) return;
    Json report{{"event_id", feedback.event_id},
                {"name", feedback.name},
                {"email", feedback.email},
                {"comments", feedback.comments}};
    // Feedback has no event of its own; the envelope header carries the id of the event it refers
    // to.
    send("user report", feedback.event_id, envelope(feedback.event_id, {{"user_report", report}}));
}

void SentryClient::add_breadcrumb(Breadcrumb breadcrumb) {
    if (!running) return;
    std::lock_guard guard(scope_lock);
    breadcrumbs.push_back(std::move(breadcrumb));
    while (breadcrumbs.size() > MAX_BREADCRUMBS) breadcrumbs.pop_front();
}

void SentryClient::start_session() {
    session_id = random_id();
    session_start = Clock::now();
    // The first update is sent with init true; send_session itself skips it when the client is
    // paused.
    send_session("ok", true);
}

void SentryClient::end_session() {
    // An empty id means no session was started or it already ended, so a second end_session sends
    // nothing.
    if (session_id.empty()) return;
    send_session("exited", false);
    session_id.clear();
}

void SentryClient::send_transaction(Json transaction) {
    if (!running) return;
    std::string event_id = random_id();
    Json event = event_base(event_id);
    // The trace moves under contexts.trace, next to the scope contexts; every other key, its
    // timestamp included, overwrites the event_base value at the top level.
    Json trace = transaction["trace"];
    transaction.erase("trace");
    for (auto& [key, value] : transaction.items()) event[key] = value;
    event["contexts"]["trace"] = trace;
    send("transaction", event_id, envelope(event_id, {{"transaction", event}}));
}

Json SentryClient::event_base(const std::string& event_id) {
    Json event;
    event["event_id"] = event_id;
    event["timestamp"] = iso_time(Clock::now());
    event["platform"] = "native";
    event["release"] = options.release ? Json(*options.release) : Json(nullptr);
    event["environment"] = options.environment;
    event["server_name"] = options.server_name;
    event["user"] = Json{{"id", options.user_id}};
    event["sdk"] = Json{{"name", "lanternox"}, {"version", version()}};
    // scope_lock covers only contexts and breadcrumbs, which other threads change through capture
    // and add_breadcrumb.
    std::lock_guard guard(scope_lock);
    Json scope_contexts = Json::object();
    for (const auto& [name, value] : contexts) scope_contexts[name] = value;
    event["contexts"] = scope_contexts;
    Json crumbs = Json::array();
    for (const auto& crumb : breadcrumbs) {
        crumbs.push_back(Json{{"timestamp", iso_time(crumb.time)},
                              {"type", "default"},
                              {"category", crumb.category},
                              {"level", crumb.level},
                              {"message", crumb.message}});
    }
    event["breadcrumbs"] = Json{{"values", crumbs}};
    return event;
}

std::string SentryClient::envelope(const std::string& event_id,
                                   const std::vector<std::pair<std::string, Json>>& items) const {
    Json header;
    // Session envelopes pass an empty id, so their header has no event_id.
    if (!event_id.empty()) header["event_id"] = event_id;
    header["sent_at"] = iso_time(Clock::now());
    header["dsn"] = options.dsn.address();
    std::string text = header.dump() + "\n";
    for (const auto& [type, payload] : items) {
        // Invalid UTF-8 (a file name from the disk) is replaced rather than failing the report.
        std::string body = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
        text += Json{{"type", type}, {"length", body.size()}}.dump() + "\n" + body + "\n";
    }
    return text;
}

void SentryClient::send_session(const std::string& status, bool first) {
    if (!running) return;
    Json session{{"sid", session_id},
                 {"did", options.user_id},
                 {"init", first},
                 {"started", iso_time(session_start)},
                 {"timestamp", iso_time(Clock::now())},
                 {"status", status},
                 {"errors", session_errors},
                 {"attrs", Json{{"release", options.release ? Json(*options.release) : Json(nullptr)},
                                {"environment", options.environment}}}};
    send("session (" + status + ")", session_id, envelope("", {{"session", session}}));
}

void SentryClient::send(const std::string& what, const std::string& event_id, std::string text) {
    // A false result means the queue was full and the text was dropped; that is only visible in
    // the debug log.
    const bool queued = sender.send(std::move(text));
    if (options.debug) {
        sentry_client_logger()->debug("{} {} {}", queued ? "Sending" : "Dropped (queue full)", what, event_id);
    }
}

}  // namespace lanternox::sentry
