/*
 * Parses the endpoint address and delivers envelopes to it from one worker thread. send queues
 * under the mutex and wakes the worker; work takes one envelope at a time, marks itself busy while
 * deliver posts it with retries, then wakes waiters, which is what flush waits on. clear and the
 * destructor empty the queue and bump the generation, which makes a delivery waiting between tries
 * give up; the destructor also sets stopping so the worker exits without sending what is left.
 */
#include "lanternox/core/reports/sentry_transport.h"

#include <algorithm>
#include <cctype>

#include <spdlog/spdlog.h>

#include "http/http.h"
#include "lanternox/core/logging/logger.h"

namespace lanternox::sentry {

namespace {

bool all_of(const std::string& text, int (*accepted)(int)) {
    // True only for a non-empty text whose every character passes; characters go through unsigned
    // char because the ctype functions are undefined for negative values.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [&](char c) { return accepted(static_cast<unsigned char>(c)) != 0; });
}

bool host_char(int c) {
    return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
}

bool path_char(int c) {
    return std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_';
}

std::shared_ptr<spdlog::logger> logger() {
    return get_logger("lanternox.core.sentry_transport");
}

}  // namespace

std::optional<Dsn> Dsn::parse(const std::string& address) {
    Dsn dsn;
    auto scheme_end = address.find("://");
    if (scheme_end == std::string::npos) return std::nullopt;
    dsn.scheme = address.substr(0, scheme_end);
    if (dsn.scheme != "https" && dsn.scheme != "http") return std::nullopt;
    std::string rest = address.substr(scheme_end + 3);
    auto at = rest.find('@');
    if (at == std::string::npos) return std::nullopt;
    dsn.public_key = rest.substr(0, at);
    // A key "public:secret" of older addresses carries a secret that must not travel; refused.
    if (!all_of(dsn.public_key, [](int c) { return std::isxdigit(c); })) return std::nullopt;
    rest = rest.substr(at + 1);
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    auto host_end = rest.find('/');
    auto last_slash = rest.rfind('/');
    if (host_end == std::string::npos) return std::nullopt;
    dsn.host = rest.substr(0, host_end);
    dsn.project_id = rest.substr(last_slash + 1);
    if (last_slash > host_end) dsn.path = rest.substr(host_end + 1, last_slash - host_end - 1);
    if (!all_of(dsn.host, [](int c) { return host_char(c) ? 1 : 0; })) return std::nullopt;
    if (!all_of(dsn.project_id, [](int c) { return std::isdigit(c); })) return std::nullopt;
    // A path holding ".." is refused even though each of its characters is allowed.
    if (!dsn.path.empty() &&
        (!all_of(dsn.path, [](int c) { return path_char(c) ? 1 : 0; }) || dsn.path.find("..") != std::string::npos)) {
        return std::nullopt;
    }
    return dsn;
}

std::string Dsn::address() const {
    return scheme + "://" + public_key + "@" + host + "/" + (path.empty() ? "" : path + "/") + project_id;
}

std::string Dsn::envelope_url() const {
    return scheme + "://" + host + "/" + (path.empty() ? "" : path + "/") + "api/" + project_id + "/envelope/";
}

std::string Dsn::auth_header(const std::string& client_name) const {
    return "Sentry sentry_version=7, sentry_key=" + public_key + ", sentry_client=" + client_name;
}

EnvelopeTransport::EnvelopeTransport(Dsn dsn, std::string client_name, TransportOptions options)
    : target(std::move(dsn)), client(std::move(client_name)), limits(options) {
    worker = std::thread([this] { work(); });
}

EnvelopeTransport::~EnvelopeTransport() {
    {
        std::lock_guard guard(lock);
        stopping = true;
        queue.clear();
        ++generation;
    }
    changed.notify_all();
    worker.join();
}

bool EnvelopeTransport::send(std::string envelope) {
    bool dropped = false;
    {
        std::lock_guard guard(lock);
        // Full means queue_limit envelopes waiting; the one in flight does not count. Once
        // stopping, every send is dropped.
        dropped = stopping || queue.size() >= limits.queue_limit;
        if (!dropped) queue.push_back(std::move(envelope));
    }
    // Logged outside the lock: log lines come back to the client as breadcrumbs.
    if (dropped) {
        logger()->warn("Dropped a crash report: too many are waiting to be sent");
        return false;
    }
    changed.notify_all();
    return true;
}

void EnvelopeTransport::clear() {
    {
        std::lock_guard guard(lock);
        queue.clear();
        ++generation;
    }
    changed.notify_all();
}

bool EnvelopeTransport::flush(std::chrono::milliseconds timeout) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, timeout, [this] { return queue.empty() && !busy; });
}

void EnvelopeTransport::work() {
    std::unique_lock guard(lock);
    while (true) {
        // Stopping is checked before the queue, so envelopes still queued at shutdown are never
        // sent.
        changed.wait(guard, [this] { return stopping || !queue.empty(); });
        if (stopping) break;
        std::string envelope = std::move(queue.front());
        queue.pop_front();
        // busy covers the envelope after it left the queue, so flush does not return while it is
        // still being sent; the lock is released for the network call so send, clear and flush are
        // not held up.
        busy = true;
        guard.unlock();
        bool sent = deliver(envelope);
        if (!sent) logger()->warn("Dropped a crash report that could not be sent");
        guard.lock();
        busy = false;
        changed.notify_all();
    }
}

bool EnvelopeTransport::deliver(const std::string& envelope) {
    unsigned taken_in;
    {
        std::lock_guard guard(lock);
        // The generation as delivery starts; a clear or the destructor after this point ends the
        // retries.
        taken_in = generation;
    }
    lxhttp::Request request;
    request.method = "POST";
    request.url = target.envelope_url();
    request.headers = {{"Content-Type", "application/x-sentry-envelope"},
                       {"X-Sentry-Auth", target.auth_header(client)}};
    request.body = envelope;
    request.connect_timeout = limits.connect_timeout;
    request.total_timeout = limits.total_timeout;
    request.max_response_bytes = 64 * 1024;

    auto backoff = limits.first_backoff;
    for (int attempt = 1; attempt <= limits.max_tries; ++attempt) {
        bool retry = true;
        try {
            auto response = lxhttp::perform(request);
            // Any 2xx counts as taken; other answers are retried only for 429 and 5xx, while a
            // thrown request error is always retried.
            if (response.status >= 200 && response.status < 300) return true;
            // The service refused this envelope; sending it again gets the same answer.
            retry = response.status == 429 || response.status >= 500;
            logger()->warn("The crash-report service answered {}", response.status);
        } catch (const std::exception& error) {
            // The message names the host at most, never the key (that only travels in a header).
            logger()->warn("Could not reach the crash-report service: {}", error.what());
        }
        if (!retry || attempt == limits.max_tries) break;
        std::unique_lock guard(lock);
        // With the defaults (3 tries, 1000 ms) a failing envelope waits 1 s after the first try
        // and 2 s after the second, and is dropped after the third. The wait ends early and
        // abandons the envelope when stopping is set or the generation has moved.
        if (changed.wait_for(guard, backoff, [&] { return stopping || generation != taken_in; })) return false;
        backoff *= 2;
    }
    return false;
}

}  // namespace lanternox::sentry
