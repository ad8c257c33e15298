#pragma once
// What another program does to the file a calibration document shows while its window is
// open, and the question a Save over it must then ask.

#include "common/file_messages.h"
#include "common/paths.h"
#include "common/text.h"
#include "support/other_program.h"

#include <filesystem>
#include <string>

struct OtherProgramCase {
    const char *what;
    const char *command; // %1 stands for the file
    bool gone;           // nothing is left at the path
};

// What the other program leaves in the file when it leaves one.
inline constexpr char kOtherProgramBytes[] = "saved by another program";

inline const OtherProgramCase kOtherProgramCases[] = {
    {"rewritten in place", "printf 'saved by another program' > %1", false},
    {"replaced by rename", "printf 'saved by another program' > %1.new && mv %1.new %1", false},
    {"deleted", "rm %1", true},
};

// The case's command on the file, in a process of its own; its exit status.
inline int runOtherProgramOn(const OtherProgramCase &c, const std::filesystem::path &file)
{
    std::string command = c.command;
    const std::string quoted = shellQuoted(file.string());
    for (auto at = command.find("%1"); at != std::string::npos; at = command.find("%1", at + quoted.size()))
        command.replace(at, 2, quoted);
    return runOtherProgram(command);
}

inline std::string questionBeforeWritingOver(const OtherProgramCase &c, const std::filesystem::path &file)
{
    return formatText(c.gone ? msg::kWriteOverGoneFile : msg::kWriteOverChangedFile,
                      pathForMessage(file.string()).c_str());
}
