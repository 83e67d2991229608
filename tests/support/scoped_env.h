#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace lxtest {

// Sets an environment variable (or removes it, for nullptr) for one scope and puts the old value
// back when the scope ends.
class ScopedEnv {
public:
    ScopedEnv(const char* name_, const char* value) : name(name_) {
        if (const char* old = std::getenv(name)) previous = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (previous) {
            setenv(name, previous->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

}  // namespace lxtest
