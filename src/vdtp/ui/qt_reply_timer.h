#pragma once
// The reply timer on the GUI's event loop: a single-shot QTimer whose end is the waiting
// machine's OnTimeout.

#include "vdtp/reply_timer.h"

#include <QObject>
#include <QTimer>

class QtReplyTimer : public QObject, public ReplyTimer {
    Q_OBJECT
public:
    explicit QtReplyTimer(QObject *parent = nullptr);

    void start(int ms) override;
    void stop() override;
    bool isActive() const { return m_timer.isActive(); }

signals:
    void timedOut();

private:
    QTimer m_timer;
};
