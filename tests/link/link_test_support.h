#pragma once
// Time-outs in the link's tests: only a try that is meant to run out is made short. Every
// prompt hands the port its next time-out scale (full time unless the test queued another),
// so the try after the user's Retry has all the time a loaded machine may need.

#include "common/scripted_prompter.h"
#include "link/serial_port.h"

#include <deque>

inline constexpr double kShortTimeOuts = 0.02; // a 5000 ms wait runs out after 100 ms

class RestoringPrompter : public ScriptedPrompter {
public:
    using Prompter::ask;
    PromptAnswer ask(const Prompt &prompt) override
    {
        if (port) {
            double scale = 1.0;
            if (!scalesAfterPrompts.empty()) {
                scale = scalesAfterPrompts.front();
                scalesAfterPrompts.pop_front();
            }
            port->timing().timeoutScale = scale;
        }
        return ScriptedPrompter::ask(prompt);
    }

    CSerialPort *port = nullptr;
    std::deque<double> scalesAfterPrompts;
};
