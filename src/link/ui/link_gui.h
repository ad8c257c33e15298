#pragma once
// What the GUI gives the link: a pump that keeps windows alive while the link waits, and a
// relay that brings the port threads' reports to the GUI thread with a queued call.

#include "link/serial_port.h"

#include <QObject>

#include <functional>

// Processes the GUI's pending events and returns; for CSerialPort::setPump.
void pumpGuiEvents();

// Installs itself as the port's report notifier. The port's threads only post a queued
// call; on the GUI thread the relay drains the reports and hands each to `handler` (the
// application shows them). A report of the device gone closes the port's open exchange
// question first. Destroy it only on the GUI thread.
class SerialReportRelay : public QObject {
    Q_OBJECT
public:
    SerialReportRelay(CSerialPort &port, std::function<void(const SerialReport &)> handler,
                      QObject *parent = nullptr);
    ~SerialReportRelay() override;

signals:
    void reportsWaiting();

private slots:
    void drain();

private:
    CSerialPort &m_port;
    std::function<void(const SerialReport &)> m_handler;
};

// Installs itself as the port's reply notifier and emits replyReady() on the GUI thread
// whenever a reply to the last command has come, so that a sender can wait on the event
// loop instead of blocking in it. A notification may arrive after its reply was taken or
// after another command was sent: the receiver asks the port (takeReply) each time.
class SerialReplyRelay : public QObject {
    Q_OBJECT
public:
    explicit SerialReplyRelay(CSerialPort &port, QObject *parent = nullptr);
    ~SerialReplyRelay() override;

signals:
    void replyReady();
    void replyPosted();

private:
    CSerialPort &m_port;
};
