/*
 * The constructor saves the variable's old value before changing the environment, and the
 * destructor puts that value back, or unsets the variable if it had none.
 */
#pragma once
// Sets (or, with nullptr, clears) an environment variable for one scope.
#include <cstdlib>
#include <optional>
#include <string>

namespace platform::test {

class ScopedEnv {
public:
    ScopedEnv(std::string name, const char* value) : m_name(std::move(name)) {
        // The text is copied because a later setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(m_name.c_str())) m_old = old;
        set(value);
    }
    ~ScopedEnv() { set(m_old ? m_old->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void set(const char* value) {
        if (value) ::setenv(m_name.c_str(), value, 1);
        else ::unsetenv(m_name.c_str());
    }
    std::string m_name;
    std::optional<std::string> m_old;
};

}  // namespace platform::test
