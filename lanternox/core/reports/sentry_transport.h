#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace lanternox::sentry {

// Where reports go, read from an endpoint address "<scheme>://<public key>@<host>[:port][/path]/<project id>".
// The key is public: it only lets the holder send reports to the project. It is still never logged.
struct Dsn {
    std::string scheme;
    std::string public_key;
    std::string host;  // with the port, when the address names one
    std::string path;  // between the host and the project id, without slashes at either end
    std::string project_id;

    // Nothing when `address` is not such an address (only http and https, a key of hexadecimal
    // digits, a numeric project id).
    static std::optional<Dsn> parse(const std::string& address);
    // The whole address, as envelope headers carry it.
    std::string address() const;
    std::string envelope_url() const;
    std::string auth_header(const std::string& client_name) const;
};

struct TransportOptions {
    // Envelopes waiting to be sent; what comes while it is full is dropped.
    std::size_t queue_limit = 30;
    int max_tries = 3;
    // Waited after the first failed try; doubles after each further one.
    std::chrono::milliseconds first_backoff{1000};
    std::chrono::milliseconds connect_timeout{5000};
    std::chrono::milliseconds total_timeout{10000};
};

// Sends envelopes to the service on its own thread, so no caller ever waits for the network.
// Envelopes that cannot be sent after the last try, or that find the queue full, are dropped with
// a warning in the log.
class EnvelopeTransport {
public:
    EnvelopeTransport(Dsn dsn, std::string client_name, TransportOptions options = {});
    // Drops what is still queued and waits for the envelope in flight (at most the time limits).
    ~EnvelopeTransport();
    EnvelopeTransport(const EnvelopeTransport&) = delete;
    EnvelopeTransport& operator=(const EnvelopeTransport&) = delete;

    // Queues one envelope; false when it was dropped.
    bool send(std::string envelope);
    // Drops everything queued and stops retrying the envelope in flight.
    void clear();
    // Waits until nothing is queued or in flight; false when `timeout` passed first.
    bool flush(std::chrono::milliseconds timeout);

    const Dsn& dsn() const { return target; }

private:
    void work();
    // One envelope, with its tries; true when the service took it.
    bool deliver(const std::string& envelope);

    Dsn target;
    std::string client;
    TransportOptions limits;

    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::string> queue;
    bool busy = false;
    bool stopping = false;
    // Bumped by clear(): a retry of an envelope taken before it is abandoned.
    unsigned generation = 0;
    std::thread worker;
};

}  // namespace lanternox::sentry
