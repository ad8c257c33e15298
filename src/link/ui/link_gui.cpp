#include "link/ui/link_gui.h"

#include <QCoreApplication>

void pumpGuiEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

SerialReportRelay::SerialReportRelay(CSerialPort &port, std::function<void(const SerialReport &)> handler,
                                     QObject *parent)
    : QObject(parent), m_port(port), m_handler(std::move(handler))
{
    connect(this, &SerialReportRelay::reportsWaiting, this, &SerialReportRelay::drain, Qt::QueuedConnection);
    // Emitted on the port's thread; the queued connection runs drain() on ours.
    m_port.setReportNotifier([this] { emit reportsWaiting(); });
}

SerialReportRelay::~SerialReportRelay()
{
    // Waits for a notification in progress on a port thread to end.
    m_port.setReportNotifier({});
}

void SerialReportRelay::drain()
{
    for (const auto &report : m_port.takeReports()) {
        if (m_handler)
            m_handler(report);
    }
}

SerialReplyRelay::SerialReplyRelay(CSerialPort &port, QObject *parent) : QObject(parent), m_port(port)
{
    connect(this, &SerialReplyRelay::replyPosted, this, &SerialReplyRelay::replyReady, Qt::QueuedConnection);
    // Emitted on the port's reader thread; the queued connection delivers it on ours.
    m_port.setReplyNotifier([this] { emit replyPosted(); });
}

SerialReplyRelay::~SerialReplyRelay()
{
    m_port.setReplyNotifier({});
}
