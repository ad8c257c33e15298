/*
 * Keeps the port choice as two profile texts and converts between port-list entries and stored
 * names. A stored name is matched first by its plain spelling, then by the device path it stands
 * for. Texts starting with '/' are device paths and pass through every conversion unchanged.
 */
#include "link/com_port_settings.h"

#include "common/profile.h"
#include "common/text.h"
#include "link/serial_port.h"

#include <algorithm>

std::vector<std::string> remoteControlBaudRates()
{
    return {"115200", "38400"};
}

bool LoadComPortSettings(const Profile &profile, std::string &portName, std::string &baudRate)
{
    portName = profile.getString(kComPortSection, kComNameValue, "");
    if (portName.empty())
        return false;
    baudRate = profile.getString(kComPortSection, kComBaudRateValue, "");
    return !baudRate.empty();
}

void SaveComPortSettings(Profile &profile, const std::string &portName, const std::string &baudRate)
{
    profile.setString(kComPortSection, kComNameValue, portName);
    profile.setString(kComPortSection, kComBaudRateValue, baudRate);
}

void DeleteComPortSettings(Profile &profile)
{
    profile.remove(kComPortSection, kComNameValue);
    profile.remove(kComPortSection, kComBaudRateValue);
}

std::string portNameOfEntry(std::string_view entry)
{
    // An empty entry stays empty instead of becoming ":".
    if (entry.empty() || entry.front() == '/')
        return std::string(entry);
    return std::string(entry) + ":";
}

std::string entryOfPortName(std::string_view portName)
{
    if (portName.empty() || portName.front() == '/')
        return std::string(portName);
    std::string name(portName);
    if (name.rfind("\\\\.\\", 0) == 0)
        name.erase(0, 4);
    std::erase(name, ':');
    // A name made only of colons ends up empty and is returned as it is, without calling
    // devicePathOfPort.
    return name.empty() ? name : devicePathOfPort(name);
}

std::vector<std::string> sortedPortEntries(std::vector<std::string> entries)
{
    std::sort(entries.begin(), entries.end(), [](const std::string &a, const std::string &b) {
        return toUpperAscii(a) < toUpperAscii(b);
    });
    // The sort ignores case but std::unique compares exactly, so only identical spellings are
    // merged.
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    return entries;
}

int findEntryStartingWith(const std::vector<std::string> &entries, std::string_view text)
{
    if (text.empty())
        return -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string &entry = entries[i];
        if (entry.size() >= text.size() && equalsNoCase(std::string_view(entry).substr(0, text.size()), text))
            return static_cast<int>(i);
    }
    return -1;
}

int findPortEntry(const std::vector<std::string> &entries, std::string_view portName)
{
    std::string plain(portName);
    // Device paths keep any ':', and other names lose it, so "COM3:" is looked for as "COM3".
    if (plain.empty() || plain.front() != '/')
        std::erase(plain, ':');
    const int found = findEntryStartingWith(entries, plain);
    if (found >= 0)
        return found;
    const std::string path = entryOfPortName(portName);
    // When the path equals the plain text (a device path, or an empty name), that search has
    // already failed, so it is not repeated.
    return path == plain ? -1 : findEntryStartingWith(entries, path);
}
