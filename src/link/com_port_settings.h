#pragma once
// The COM-port choice of the library editor and the remote control: a port name and a baud
// rate, both kept as texts ("COM3:" or a device path, "115200") in the program's profile
// under "Com Port Settings", and what the settings dialog needs to fill and read its lists.

#include <string>
#include <string_view>
#include <vector>

class Profile;

struct ComPortChoice {
    std::string portName; // "COM3:" or a device path
    std::string baudRate; // decimal text
};

inline constexpr const char *kComPortSection = "Com Port Settings";
inline constexpr const char *kComNameValue = "Com Name";
inline constexpr const char *kComBaudRateValue = "Baud Rate";

// The choice a program without stored settings falls back to.
inline constexpr const char *kDefaultComPortName = "COM1:";
inline constexpr const char *kDefaultComBaudRate = "115200";

// The remote control always offers these two rates, in this order.
std::vector<std::string> remoteControlBaudRates();

// "Com Name" then "Baud Rate"; false (and "Baud Rate" not read) when the name is empty,
// false when the rate is empty, true when both are there.
bool LoadComPortSettings(const Profile &profile, std::string &portName, std::string &baudRate);
// "Com Name", then "Baud Rate".
void SaveComPortSettings(Profile &profile, const std::string &portName, const std::string &baudRate);
void DeleteComPortSettings(Profile &profile);

// The port name an entry of the port list stands for: "COM3" becomes "COM3:"; a device
// path is taken as it is.
std::string portNameOfEntry(std::string_view entry);
// The form a port name is looked for in the list: "COM3:" and "\\.\COM3" become the device
// path COM3 stands for, a path stays.
std::string entryOfPortName(std::string_view portName);
// The list as the dialog shows it: sorted, each name once.
std::vector<std::string> sortedPortEntries(std::vector<std::string> entries);
// The first entry that begins with `text`, ignoring case (as a combo box looks for a
// selection); -1 when none does or the text is empty.
int findEntryStartingWith(const std::vector<std::string> &entries, std::string_view text);
// The entry a stored port name selects: the name without its ':' as the list spells it,
// else the device path it stands for ("COM3:" finds "COM3" or "/dev/ttyS2"); -1 for none.
int findPortEntry(const std::vector<std::string> &entries, std::string_view portName);
