#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lanternox {

// What the local Discord client shows about the user. Empty texts are left out when sent.
struct Activity {
    struct Button {
        std::string label{};
        std::string url{};
        friend bool operator==(const Button&, const Button&) = default;
    };

    std::string details{};
    std::string state{};
    std::optional<int64_t> start{};  // seconds since the epoch; the client shows the time elapsed since
    std::string large_image{};       // asset keys of the Discord application
    std::string large_text{};
    std::string small_image{};
    std::string small_text{};
    std::vector<Button> buttons{};

    friend bool operator==(const Activity&, const Activity&) = default;
};

// A connection to the local Discord client. Calls never wait for the other side.
class RichPresenceClient {
public:
    virtual ~RichPresenceClient() = default;
    // Shows the activity now if connected, else as soon as a connection comes up; a newer
    // activity replaces one that was not sent yet.
    virtual void set_activity(const Activity& activity) = 0;
    virtual bool is_connected() const = 0;

protected:
    RichPresenceClient() = default;
    RichPresenceClient(const RichPresenceClient&) = default;
    RichPresenceClient& operator=(const RichPresenceClient&) = default;
};

}  // namespace lanternox
