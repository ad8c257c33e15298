#pragma once
// The one-shot timer a sender waits on instead of blocking: the GUI's event loop runs it
// (a QTimer), the tests a loop of their own. When it runs out, its owner calls the waiting
// machine's OnTimeout; a reply that comes first stops it.

class ReplyTimer {
public:
    virtual ~ReplyTimer() = default;
    // Starts the timer, or starts it again when it runs.
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
};
