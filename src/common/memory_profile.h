/*
 * Implements each Profile operation over one private ordered map, so settings live only as long as
 * the object.
 */
#pragma once
// In-memory Profile for tests and for programs run without stored settings.

#include "common/profile.h"

#include <map>
#include <variant>

class MemoryProfile : public Profile {
public:
    int getInt(std::string_view section, std::string_view name, int defaultValue) const override;
    void setInt(std::string_view section, std::string_view name, int value) override;
    std::string getString(std::string_view section, std::string_view name,
                          std::string_view defaultValue) const override;
    void setString(std::string_view section, std::string_view name, std::string_view value) override;
    std::optional<std::vector<std::uint8_t>> getBinary(std::string_view section,
                                                       std::string_view name) const override;
    void setBinary(std::string_view section, std::string_view name,
                   const std::vector<std::uint8_t> &value) override;
    void remove(std::string_view section, std::string_view name) override;

    // True for a stored value of any kind: int, text or bytes.
    bool contains(std::string_view section, std::string_view name) const override;

private:
    using Value = std::variant<int, std::string, std::vector<std::uint8_t>>;
    // Joins section and name into the single map key that every member uses.
    static std::string key(std::string_view section, std::string_view name);
    std::map<std::string, Value> m_values;
};
