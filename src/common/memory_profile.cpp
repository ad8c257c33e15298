/*
 * Stores every setting in one map under a key joining section and name, each value an int, text or
 * bytes. The getters convert between int and text, but never to or from bytes, and otherwise give
 * the caller's default.
 */
#include "common/memory_profile.h"

#include <charconv>

std::string MemoryProfile::key(std::string_view section, std::string_view name)
{
    // Example: section "View" and name "Zoom" give the key "View/Zoom".
    std::string k(section);
    k += '/';
    k += name;
    return k;
}

int MemoryProfile::getInt(std::string_view section, std::string_view name, int defaultValue) const
{
    const auto it = m_values.find(key(section, name));
    if (it == m_values.end())
        return defaultValue;
    if (const auto *i = std::get_if<int>(&it->second))
        return *i;
    // A value stored as text reads as a number the way the registry-backed profile does.
    if (const auto *s = std::get_if<std::string>(&it->second)) {
        // from_chars leaves value untouched when the text does not start with a number, so such
        // text reads as the default; "42abc" reads as 42.
        int value = defaultValue;
        std::from_chars(s->data(), s->data() + s->size(), value);
        return value;
    }
    return defaultValue;
}

void MemoryProfile::setInt(std::string_view section, std::string_view name, int value)
{
    // Assigning replaces whatever kind of value the key held, so a later getBinary of a key set as
    // an int gives nothing.
    m_values[key(section, name)] = value;
}

std::string MemoryProfile::getString(std::string_view section, std::string_view name,
                                     std::string_view defaultValue) const
{
    const auto it = m_values.find(key(section, name));
    if (it == m_values.end())
        return std::string(defaultValue);
    if (const auto *s = std::get_if<std::string>(&it->second))
        return *s;
    // An int asked for as text comes back in decimal, 7 as "7".
    if (const auto *i = std::get_if<int>(&it->second))
        return std::to_string(*i);
    return std::string(defaultValue);
}

void MemoryProfile::setString(std::string_view section, std::string_view name, std::string_view value)
{
    m_values[key(section, name)] = std::string(value);
}

std::optional<std::vector<std::uint8_t>> MemoryProfile::getBinary(std::string_view section,
                                                                  std::string_view name) const
{
    const auto it = m_values.find(key(section, name));
    if (it == m_values.end())
        return std::nullopt;
    if (const auto *b = std::get_if<std::vector<std::uint8_t>>(&it->second))
        return *b;
    return std::nullopt;
}

void MemoryProfile::setBinary(std::string_view section, std::string_view name,
                              const std::vector<std::uint8_t> &value)
{
    m_values[key(section, name)] = value;
}

void MemoryProfile::remove(std::string_view section, std::string_view name)
{
    m_values.erase(key(section, name));
}

bool MemoryProfile::contains(std::string_view section, std::string_view name) const
{
    return m_values.count(key(section, name)) != 0;
}
