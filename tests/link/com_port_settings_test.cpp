// The COM-port choice as the library editor and the remote control store and look for it.

#include "common/memory_profile.h"
#include "link/com_port_settings.h"

#include <gtest/gtest.h>

// Each row seeds only the values it gives, and the table shows the rules. A missing name still
// sets port to an empty string. A missing or empty name leaves baud untouched. Once a name is
// present, a missing or empty rate clears baud to "" and the load fails.
TEST(ComPortSettings, LoadNeedsBothValues)
{
    const struct {
        const char *name;   // nullptr: not stored
        const char *baud;
        bool loaded;
        const char *portOut;
        const char *baudOut;
    } cases[] = {
        {nullptr, nullptr, false, "", "untouched"},
        {"COM3:", nullptr, false, "COM3:", ""},
        {"", "38400", false, "", "untouched"},     // an empty name: the rate is not read
        {"COM3:", "", false, "COM3:", ""},
        {"/dev/pts/4", "38400", true, "/dev/pts/4", "38400"},
    };
    for (const auto &c : cases) {
        MemoryProfile profile;
        if (c.name)
            profile.setString("Com Port Settings", "Com Name", c.name);
        if (c.baud)
            profile.setString("Com Port Settings", "Baud Rate", c.baud);
        // Both outputs start as a sentinel, so a row can tell a value cleared to "" from one the
        // load never wrote.
        std::string port = "untouched";
        std::string baud = "untouched";
        EXPECT_EQ(LoadComPortSettings(profile, port, baud), c.loaded) << (c.name ? c.name : "-");
        EXPECT_EQ(port, c.portOut);
        EXPECT_EQ(baud, c.baudOut);
    }
}

TEST(ComPortSettings, SavedChoiceLoadsBackAndDeleteForgetsIt)
{
    MemoryProfile profile;
    SaveComPortSettings(profile, "COM2:", "115200");
    std::string port;
    std::string baud;
    ASSERT_TRUE(LoadComPortSettings(profile, port, baud));
    EXPECT_EQ(port, "COM2:");
    EXPECT_EQ(baud, "115200");
    DeleteComPortSettings(profile);
    EXPECT_FALSE(LoadComPortSettings(profile, port, baud));
    // Delete must remove the rate key as well, not only make the load fail through a missing name.
    EXPECT_FALSE(profile.contains("Com Port Settings", "Baud Rate"));
}

TEST(ComPortSettings, PortListFormsAndLookUp)
{
    EXPECT_EQ(portNameOfEntry("COM3"), "COM3:");
    EXPECT_EQ(portNameOfEntry("/dev/ttyUSB0"), "/dev/ttyUSB0");
    // COMn maps to /dev/ttyS(n-1), so COM3: gives /dev/ttyS2 and the \\.\COM1 device form gives
    // /dev/ttyS0. Any other path passes through as it is.
    EXPECT_EQ(entryOfPortName("COM3:"), "/dev/ttyS2");
    EXPECT_EQ(entryOfPortName("\\\\.\\COM1"), "/dev/ttyS0");
    EXPECT_EQ(entryOfPortName("/dev/pts/9"), "/dev/pts/9");

    // Plain string order with duplicates dropped, so COM10 sorts before COM3 and the repeated COM3
    // appears once, giving index 2 for COM3: below.
    const auto sorted = sortedPortEntries({"COM3", "COM1", "COM10", "COM3"});
    EXPECT_EQ(sorted, (std::vector<std::string>{"COM1", "COM10", "COM3"}));
    EXPECT_EQ(findPortEntry(sorted, "COM3:"), 2);
    EXPECT_EQ(findPortEntry(sorted, "com1:"), 0) << "the first entry that begins with it, any case";
    EXPECT_EQ(findPortEntry(sorted, "COM7:"), -1);
    EXPECT_EQ(findPortEntry(sorted, ""), -1);

    const std::vector<std::string> paths{"/dev/ttyS0", "/dev/ttyS2", "/dev/ttyUSB0"};
    // With device paths as entries, COM3: is first turned into /dev/ttyS2, which sits at index 1.
    EXPECT_EQ(findPortEntry(paths, "COM3:"), 1) << "an old COMn name finds its device";
    EXPECT_EQ(findPortEntry(paths, "/dev/ttyUSB0"), 2);
    EXPECT_EQ(findPortEntry(paths, "/dev/pts/3"), -1);
}
