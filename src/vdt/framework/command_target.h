#pragma once
// A window or document that handles menu and tool-bar commands. The main frame asks the
// active window first, then itself, then the application; a command that nobody
// handles is shown disabled, as it always was.

#include <optional>
#include <string>

struct CommandState {
    bool enabled = true;
    bool checked = false;
    std::optional<std::string> text; // a new menu text (8-bit), when the handler sets one
};

class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // False when this target does not handle the command; otherwise true, with the
    // command's state filled in.
    virtual bool updateCommand(int id, CommandState &state) = 0;
    // False when this target does not handle the command.
    virtual bool runCommand(int id) = 0;
};
