/*
 * Runs posted tasks on one thread, in order. Post queues under the mutex and wakes the thread, and
 * run takes one task at a time. m_busy and m_changed let WaitUntilIdle wait until the queue is
 * drained.
 */
#include "vdtr/download_worker.h"

#include "common/signal_stack.h"

// m_thread is declared last, so the mutex, queue and flags exist before run starts.
CDownloadWorker::CDownloadWorker() : m_thread([this] { run(); }) {}

CDownloadWorker::~CDownloadWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CDownloadWorker::Post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_changed.notify_all();
}

void CDownloadWorker::WaitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_tasks.empty() && !m_busy; });
}

void CDownloadWorker::run()
{
    const AlternateSignalStack crashStack;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
        if (m_tasks.empty())
            return;
        auto task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_busy = true;
        // The task runs unlocked, so Post is not held up by it; m_busy keeps WaitUntilIdle waiting
        // until the task finishes.
        lock.unlock();
        task();
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}
