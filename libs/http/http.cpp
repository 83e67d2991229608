/*
 * Runs blocking HTTP GET and POST requests through libcurl easy handles. perform makes a fresh
 * handle for each call, while a Session keeps one handle and reuses it. Both go through
 * perform_on, which resets the handle, sets limits, headers and body, and collects the reply into
 * a size-capped string through write_body. libcurl's global setup runs once per process, before
 * the first handle is made.
 */
#include "http/http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace lxhttp {
namespace {

constexpr long MAX_REDIRECTS = 5;

// curl_global_init is not thread-safe, so call_once makes it run exactly once even when several
// threads make their first handle at the same moment.
void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
    std::string* body;
    std::size_t limit;
    bool overflowed = false;
};

// Returning fewer bytes than curl passed aborts the transfer, and the overflowed flag lets
// perform_on tell this apart from other failures. With a limit of 10 and 6 bytes held, a 5-byte
// block overflows, while a 4-byte block would fit.
size_t write_body(char* data, size_t size, size_t count, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    const size_t bytes = size * count;
    if (sink.body->size() + bytes > sink.limit) {
        sink.overflowed = true;
        return 0;  // makes curl stop with a write error
    }
    sink.body->append(data, bytes);
    return bytes;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

EasyHandle new_handle() {
    global_init_once();
    EasyHandle handle(curl_easy_init());
    if (!handle) throw HttpError("Could not start an HTTP request.");
    return handle;
}

// One request over `curl`, whose options are all set anew here.
Response perform_on(CURL* curl, const Request& request) {
    // A Session reuses the handle, so options left from the previous request, such as POST, are
    // cleared before the new ones are set.
    curl_easy_reset(curl);

    Response response;
    Sink sink{&response.body, request.max_response_bytes};
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        const std::string line = name + ": " + value;
        curl_slist* appended = curl_slist_append(headers.get(), line.c_str());
        if (appended == nullptr) throw HttpError("Could not build the HTTP request headers.");
        // curl_slist_append returns the head of the list, which is the same pointer once the list
        // has entries, so ownership is released before reset instead of freeing the list being
        // extended.
        headers.release();
        headers.reset(appended);
    }

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    // Keeps libcurl from using signals for its timeouts, since requests run on worker threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Lanternox");
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else if (request.method != "GET") {
        throw HttpError("Unsupported HTTP method " + request.method + ".");
    }

    const CURLcode result = curl_easy_perform(curl);
    // Checked before the result, because after an overflow the result is only a generic write
    // error.
    if (sink.overflowed) throw HttpError("The HTTP response from " + request.url + " is too large.");
    if (result != CURLE_OK) {
        throw HttpError("HTTP request to " + request.url + " failed: " + curl_easy_strerror(result));
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    char* content_type = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type != nullptr) {
        response.content_type = content_type;
    }
    return response;
}

}  // namespace

Response perform(const Request& request) {
    EasyHandle handle = new_handle();
    return perform_on(handle.get(), request);
}

struct Session::Handle {
    EasyHandle curl = new_handle();
};

Session::Session() : handle(std::make_unique<Handle>()) {}
Session::~Session() = default;
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;

Response Session::perform(const Request& request) {
    // A moved-from Session has a null handle.
    if (!handle) throw HttpError("The HTTP session was moved away.");
    return perform_on(handle->curl.get(), request);
}

Response get(const std::string& url, std::chrono::milliseconds total_timeout) {
    Request request;
    request.url = url;
    request.total_timeout = total_timeout;
    // The connect limit never exceeds the total: a 1000 ms total also lowers the default 3000 ms
    // connect limit to 1000 ms.
    if (request.connect_timeout > total_timeout) request.connect_timeout = total_timeout;
    return perform(request);
}

}  // namespace lxhttp
