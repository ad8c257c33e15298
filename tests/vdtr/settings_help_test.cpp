// The batch values in the profile, and the help book's messages.

#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "support/temp_dir.h"
#include "vdtr/batch_settings.h"
#include "vdtr/help_file.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(BatchSettings, KeptUnderBatchReadingAndClampedWhenRead)
{
    MemoryProfile profile;
    // An empty profile gives zero for all three values.
    const BatchSettings none = LoadBatchSettings(profile);
    EXPECT_EQ(none.readings, 0);
    EXPECT_EQ(none.duration, 0);
    EXPECT_EQ(none.delay, 0);
    // Values are saved under "Batch Reading" with the keys RxCount, RxDuration and BatchDelay.
    SaveBatchSettings(profile, {12, 30, 4});
    EXPECT_EQ(profile.getInt("Batch Reading", "RxCount", -1), 12);
    EXPECT_EQ(profile.getInt("Batch Reading", "RxDuration", -1), 30);
    EXPECT_EQ(profile.getInt("Batch Reading", "BatchDelay", -1), 4);
    // These are written straight into the profile, bypassing SaveBatchSettings, so only
    // LoadBatchSettings can bring them into range.
    profile.setInt("Batch Reading", "RxDuration", 99999);
    profile.setInt("Batch Reading", "BatchDelay", -3);
    // On load, a duration of 99999 comes back as 3600 and a delay of -3 as 0, while 12 readings
    // pass unchanged.
    const BatchSettings read = LoadBatchSettings(profile);
    EXPECT_EQ(read.readings, 12);
    EXPECT_EQ(read.duration, 3600);
    EXPECT_EQ(read.delay, 0);
}

TEST(RemoteHelp, MissingFolderMissingFileAndAViewerThatFails)
{
    TempDir dir;
    const auto hint = [](const std::filesystem::path &folder) {
        return "Please make sure the help file VDTBook.pdf is in the\nfolder '" + folder.string() + "'";
    };
    ScriptedPrompter prompter;
    int opened = 0;
    // The first call returns false, because opened becomes only 1; every later call returns true.
    const auto open = [&](const std::string &) { return ++opened > 1; };
    // Four calls in turn: a folder that is not there, a folder without VDTBook.pdf, the file with
    // a viewer that fails, then the file with a viewer that works; only the first three leave a
    // message.
    OpenRemoteHelp(dir.file("gone").string(), open, prompter);
    OpenRemoteHelp(dir.path().string(), open, prompter);
    std::ofstream(dir.file("VDTBook.pdf")) << "%PDF-1.4\n";
    OpenRemoteHelp(dir.path().string(), open, prompter);
    OpenRemoteHelp(dir.path().string(), open, prompter);
    // The folder looked in is the one the program was started in: missing, it was removed.
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Help file path not found.\n\nThe help file VDTBook.pdf is "
                                                          "looked for in the folder\nthe program was started in, which "
                                                          "no longer exists:\n'" + dir.file("gone").string() + "'",
                                                          "Help file not found.\n\n" + hint(dir.path()),
                                                          "Help file Error"}));
    // The viewer is tried only when the file exists, which is twice.
    EXPECT_EQ(opened, 2);
}
