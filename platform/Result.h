#pragma once
// What a step that can fail answers: success (with its value), or the
// one-line reason it failed, which the caller logs or passes on. The type is
// [[nodiscard]]: a call whose answer is dropped does not compile (-Werror),
// so a failure cannot be lost by forgetting to look at it.
//
//   platform::Status loaded = order.load(dir);
//   if (!loaded) return platform::fail("cannot start: " + loaded.error());
//
//   platform::Result<std::string> text = readScriptFile(path);
//   if (!text) std::cerr << text.error();
//   else use(*text);
//
// Result<void> (named Status) carries no value. A failure's error text may be
// empty only where the failure was already reported where it happened.
#include <optional>
#include <string>
#include <utility>

namespace platform {

// The failure side, convertible to any Result: `return platform::fail("...")`.
struct Failure {
    std::string error;
};
inline Failure fail(std::string error) { return Failure{std::move(error)}; }

template <class T = void>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_error(std::move(failure.error)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // Why it failed; empty on success.
    const std::string& error() const { return m_error; }

    // The value of a success (checked: reading a failure's value is a fault).
    T& value() & { return m_value.value(); }
    const T& value() const& { return m_value.value(); }
    T&& value() && { return std::move(m_value).value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

private:
    std::optional<T> m_value;
    std::string m_error;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;  // success
    Result(Failure failure) : m_ok(false), m_error(std::move(failure.error)) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return m_error; }

private:
    bool m_ok = true;
    std::string m_error;
};

using Status = Result<void>;

}  // namespace platform
