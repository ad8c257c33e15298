#pragma once
// SIGTERM (a logout, `kill`), SIGHUP (the terminal or session gone), SIGINT (Ctrl+C) and
// SIGQUIT (Ctrl+\) brought to the event loop as `received`, so that the program ends as Exit
// ends it instead of dying with a measurement running. The handler only writes the signal's
// number into a pipe; a socket notifier reads it on the GUI thread.
//
// A signal ignored when the program started (nohup, a background job's SIGINT) stays
// ignored. While an EndSignals lives, it is the only one.

#include <QObject>

class QSocketNotifier;

class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(QObject *parent = nullptr);
    // The signals go back to what they were.
    ~EndSignals() override;

    // False when the pipe could not be made: the signals keep their default then.
    bool installed() const { return m_notifier != nullptr; }

signals:
    void received(int signal);

private:
    void readSignals();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};
