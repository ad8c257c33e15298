#include "link/ui/link_gui.h"

#include "link/port_error_reason.h"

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
    const auto reports = m_port.takeReports();
    // The loss of the open device is the exchange's last word: a question of it still open
    // closes as Cancel before the loss is told.
    for (const auto &report : reports)
        if (meansDeviceGone(report.errorCode) && report.connection == m_port.connection())
            m_port.exchangeQuestion().close();
    for (const auto &report : reports) {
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
