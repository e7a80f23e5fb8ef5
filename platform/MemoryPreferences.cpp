/*
 * Keeps preferences in a map for as long as the object lives. A value read as the other type
 * counts as absent, so getString gives none for an integer and getInt gives the default for a
 * text. Setters change the map before they notify, so a read made during the notification gets the
 * new value.
 */
#include "platform/Preferences.h"

namespace platform {

std::optional<std::string> MemoryPreferences::getString(const std::string& key) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
    return std::nullopt;
}

int64_t MemoryPreferences::getInt(const std::string& key, int64_t defaultValue) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return defaultValue;
    if (const auto* number = std::get_if<int64_t>(&it->second)) return *number;
    return defaultValue;
}

bool MemoryPreferences::hasKey(const std::string& key) const { return m_values.count(key) != 0; }

Preferences::Value MemoryPreferences::get(const std::string& key) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return {};
    return std::visit([](const auto& v) -> Value { return v; }, it->second);
}

void MemoryPreferences::setString(const std::string& key, const std::string& value) {
    m_values[key] = value;
    notify(key, value);
}

void MemoryPreferences::setInt(const std::string& key, int64_t value) {
    m_values[key] = value;
    notify(key, value);
}

void MemoryPreferences::remove(const std::string& key) {
    m_values.erase(key);
    // Sent even when the key was not there.
    notify(key, std::monostate{});
}

}  // namespace platform
