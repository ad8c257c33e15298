#pragma once
// One thread that runs the tasks posted to it, one at a time, in the order they came: the
// download's file work, so that the receive thread only hands a reading over and never
// waits for a disk.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CDownloadWorker {
public:
    CDownloadWorker();
    // Runs what is still queued, then ends the thread.
    ~CDownloadWorker();
    CDownloadWorker(const CDownloadWorker &) = delete;
    CDownloadWorker &operator=(const CDownloadWorker &) = delete;

    void Post(std::function<void()> task);
    // Returns once every task posted before has run.
    void WaitUntilIdle();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_tasks;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};
