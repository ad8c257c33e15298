#pragma once
// Prompter shown to the user as a modal message box over the active window.

#include "common/prompter.h"

class MessageBoxPrompter : public Prompter {
public:
    using Prompter::ask;
    PromptAnswer ask(const Prompt &prompt) override;
};
