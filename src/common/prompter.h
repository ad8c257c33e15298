#pragma once
// The one way model code talks to the user: a message with an icon, and for questions
// the buttons to offer. The GUI answers with a message box; tests answer from a script.
// Texts are 8-bit (Windows-1252) as the system keeps them.

#include <string>

enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry };

struct Prompt {
    PromptIcon icon = PromptIcon::None;
    PromptButtons buttons = PromptButtons::Ok;
    std::string text;
    std::string caption; // empty: the program's own name
};

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual PromptAnswer ask(const Prompt &prompt) = 0;

    void show(PromptIcon icon, const std::string &text) { ask({icon, PromptButtons::Ok, text, {}}); }
    PromptAnswer ask(PromptIcon icon, PromptButtons buttons, const std::string &text)
    {
        return ask({icon, buttons, text, {}});
    }
};
