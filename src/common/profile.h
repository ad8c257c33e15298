#pragma once
// Settings by section and value name with a default, as the programs have always kept
// them. The GUI stores them with QSettings; tests use MemoryProfile.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Profile {
public:
    virtual ~Profile() = default;

    virtual int getInt(std::string_view section, std::string_view name, int defaultValue) const = 0;
    virtual void setInt(std::string_view section, std::string_view name, int value) = 0;
    virtual std::string getString(std::string_view section, std::string_view name,
                                  std::string_view defaultValue) const = 0;
    virtual void setString(std::string_view section, std::string_view name, std::string_view value) = 0;
    // A file-system path: its bytes as the file system has them (UTF-8 names), not 8-bit
    // text. By default stored as a string of those bytes.
    virtual std::string getPath(std::string_view section, std::string_view name,
                                std::string_view defaultValue) const
    {
        return getString(section, name, defaultValue);
    }
    virtual void setPath(std::string_view section, std::string_view name, std::string_view value)
    {
        setString(section, name, value);
    }
    virtual std::optional<std::vector<std::uint8_t>> getBinary(std::string_view section,
                                                               std::string_view name) const = 0;
    virtual void setBinary(std::string_view section, std::string_view name,
                           const std::vector<std::uint8_t> &value) = 0;
    virtual void remove(std::string_view section, std::string_view name) = 0;
    // Whether a value of that name is stored in the section.
    virtual bool contains(std::string_view section, std::string_view name) const = 0;
    // Writes out what this program changed and reads in what another program running at
    // the same time stored since, for values that several instances share.
    virtual void sync() {}
};

// A list kept as a count and one string value per entry, named prefix0, prefix1...
// ("Headers": "Count", "Header0"...). The count is taken only as far as the entries it
// names are stored: a damaged or hand-edited count cannot make a reader build more
// entries than the settings hold.
std::vector<std::string> readCountedList(const Profile &profile, std::string_view section,
                                         std::string_view countName, std::string_view entryPrefix);
