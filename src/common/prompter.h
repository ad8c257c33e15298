#pragma once
// The one way model code talks to the user: a message with an icon, and for questions
// the buttons to offer. The GUI answers with a message box; tests answer from a script.
// Texts are 8-bit (Windows-1252) as the system keeps them.

#include <functional>
#include <string>
#include <utility>

enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry };

// Lets what a question waits on end it while it is open, as though Cancel were chosen: an
// event that makes the question moot (the device it offers to retry went away) closes it
// instead of leaving it on the screen. Used on the thread that asks, only.
class PromptCloser {
public:
    // Closes the open question, if one is; the prompter answers it with Cancel.
    void close()
    {
        if (m_close)
            std::exchange(m_close, {})();
    }
    bool questionOpen() const { return static_cast<bool>(m_close); }

    // Held by the prompter for as long as its question is open: how to close it.
    class Open {
    public:
        Open(PromptCloser *closer, std::function<void()> close) : m_closer(closer)
        {
            if (m_closer)
                m_closer->m_close = std::move(close);
        }
        ~Open()
        {
            if (m_closer)
                m_closer->m_close = {};
        }
        Open(const Open &) = delete;
        Open &operator=(const Open &) = delete;

    private:
        PromptCloser *m_closer;
    };

private:
    std::function<void()> m_close;
};

struct Prompt {
    PromptIcon icon = PromptIcon::None;
    PromptButtons buttons = PromptButtons::Ok;
    std::string text;
    std::string caption; // empty: the program's own name
    // When given, the question can be closed from outside while it is open (see PromptCloser).
    PromptCloser *closer = nullptr;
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
