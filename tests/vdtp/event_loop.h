#pragma once
// The event loop of the programmer's machines in tests without Qt: it is their reply timer,
// takes the port's reply and report notifications, and hands each event to the machine on
// the test's thread, as the GUI's loop does. Nothing sleeps: it waits on the notifications
// and the timer's deadline.

#include "link/serial_port.h"
#include "vdtp/reply_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestEventLoop : public ReplyTimer {
public:
    using Clock = std::chrono::steady_clock;

    explicit TestEventLoop(CSerialPort &port) : m_port(port)
    {
        m_port.setReplyNotifier([this] { post(m_replies); });
        m_port.setReportNotifier([this] { post(m_reports); });
    }
    ~TestEventLoop() override
    {
        m_port.setReplyNotifier({});
        m_port.setReportNotifier({});
    }

    void start(int ms) override
    {
        m_armed = true;
        m_deadline = Clock::now() + std::chrono::milliseconds(ms);
        ++m_timerStarts;
    }
    void stop() override { m_armed = false; }
    bool timerArmed() const { return m_armed; }
    // The texts of the port's reports handed on so far.
    const std::vector<std::string> &reportTexts() const { return m_reportTexts; }
    int timerStarts() const { return m_timerStarts; }

    // Waits for the next event and hands it to the machine; false when none came within
    // `limit` (the timer not running and the analyzer silent).
    template <class Machine>
    bool dispatchNext(Machine &machine, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_mutex);
        const auto giveUp = Clock::now() + limit;
        for (;;) {
            if (m_reports > 0) {
                --m_reports;
                lock.unlock();
                for (auto &report : m_port.takeReports())
                    m_reportTexts.push_back(std::move(report.text));
                machine.OnPortReport();
                return true;
            }
            if (m_replies > 0) {
                --m_replies;
                lock.unlock();
                machine.OnReplyReady();
                return true;
            }
            const auto now = Clock::now();
            if (m_armed && now >= m_deadline) {
                m_armed = false;
                lock.unlock();
                machine.OnTimeout();
                return true;
            }
            if (now >= giveUp)
                return false;
            const auto until = m_armed ? std::min(m_deadline, giveUp) : giveUp;
            m_posted.wait_until(lock, until);
        }
    }

    // The reply timer's end handed to the machine ahead of a reply the port has already
    // posted, as a busy GUI thread may take them; false when no reply came within `limit`.
    template <class Machine>
    bool timeOutBeforeTheReply(Machine &machine, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_mutex);
        if (!m_posted.wait_for(lock, limit, [this] { return m_replies > 0; }))
            return false;
        m_armed = false;
        lock.unlock();
        machine.OnTimeout();
        return true;
    }

    // The reply timer's end handed to the machine while the port's reader is inside a
    // reply; false when the reader did not begin one within `limit`.
    template <class Machine>
    bool timeOutWhileReceiving(Machine &machine, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        const auto giveUp = Clock::now() + limit;
        while (!m_port.receivingReply()) {
            if (Clock::now() >= giveUp)
                return false;
            std::this_thread::yield();
        }
        m_armed = false;
        machine.OnTimeout();
        return true;
    }

    // The reply timer's end handed to the machine now, as a machine run late hands on a timer
    // that ran out meanwhile.
    template <class Machine>
    void timeOutNow(Machine &machine)
    {
        m_armed = false;
        machine.OnTimeout();
    }

    // Dispatches events until `done` holds; false when the events ran dry first.
    template <class Machine>
    bool runUntil(Machine &machine, const std::function<bool()> &done,
                  std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        const auto giveUp = Clock::now() + limit;
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now());
            if (left.count() <= 0 || !dispatchNext(machine, left)) {
                ADD_FAILURE() << "the machine waits for an event that does not come";
                return false;
            }
        }
        return true;
    }

private:
    void post(int &counter)
    {
        {
            std::lock_guard lock(m_mutex);
            ++counter;
        }
        m_posted.notify_all();
    }

    CSerialPort &m_port;
    std::mutex m_mutex;
    std::condition_variable m_posted;
    int m_replies = 0;
    int m_reports = 0;
    std::vector<std::string> m_reportTexts;
    bool m_armed = false;
    int m_timerStarts = 0;
    Clock::time_point m_deadline;
};
