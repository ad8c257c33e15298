/*
 * Wraps a single-shot, precise QTimer whose start restarts it and whose timeout is re-emitted as
 * timedOut.
 */
#include "vdtp/ui/qt_reply_timer.h"

QtReplyTimer::QtReplyTimer(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &QtReplyTimer::timedOut);
}

void QtReplyTimer::start(int ms)
{
    m_timer.start(ms);
}

void QtReplyTimer::stop()
{
    m_timer.stop();
}
