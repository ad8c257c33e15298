#include "common/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include <pthread.h>

namespace {
// More threads than this would wait for the file or for each other.
constexpr std::size_t kMostThreads = 15;
// How long a thread that ran out of jobs looks for the next before it sleeps: jobs of one
// piece of work come in quick succession, and a sleep and a wake-up cost the system far
// more than a short look.
constexpr std::chrono::microseconds kLookBeforeSleeping{50};

// Forks so far, counted in each child: a pool made before the last fork has no threads
// in this process.
std::atomic<unsigned> g_forks{0};

unsigned forksSoFar()
{
    static const bool counted = [] {
        ::pthread_atfork(nullptr, nullptr, [] { g_forks.fetch_add(1); });
        return true;
    }();
    (void)counted;
    return g_forks.load();
}

void pauseBriefly()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}
} // namespace

WorkerPool &WorkerPool::shared()
{
    static WorkerPool pool(std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()) - 1, kMostThreads));
    return pool;
}

WorkerPool::WorkerPool(std::size_t threads) : m_forks(forksSoFar())
{
    m_threads.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { serve(); });
}

WorkerPool::~WorkerPool()
{
    if (!threadsAreOurs()) {
        // A forked child that ends normally: its parent's threads can be neither joined
        // nor dropped, so they are kept where nothing looks at them again. The mutex is
        // not touched either: a parent's thread may have held it at the fork.
        static auto *abandoned = new std::vector<std::vector<std::thread>>;
        abandoned->push_back(std::move(m_threads));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

bool WorkerPool::threadsAreOurs() const
{
    return g_forks.load(std::memory_order_relaxed) == m_forks;
}

void WorkerPool::run(Job &job)
{
    try {
        job.work();
    } catch (...) {
        job.error = std::current_exception();
    }
    // What the work held (shared state among it) is let go as soon as it has run.
    job.work = nullptr;
}

void WorkerPool::serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_queue.empty() && !m_stopping) {
            lock.unlock();
            const auto giveUp = std::chrono::steady_clock::now() + kLookBeforeSleeping;
            while (m_queued.load(std::memory_order_relaxed) == 0 && std::chrono::steady_clock::now() < giveUp)
                pauseBriefly();
            lock.lock();
        }
        ++m_idle;
        while (!m_stopping && m_queue.empty()) {
            m_wake.wait(lock);
            // This thread took a wake-up. One that woke by itself is counted as having
            // taken another's, which at worst wakes one thread more than needed.
            if (m_woken > 0)
                --m_woken;
        }
        --m_idle;
        m_woken = std::min(m_woken, m_idle);
        if (m_queue.empty())
            return;
        const JobHandle job = std::move(m_queue.front());
        m_queue.pop_front();
        m_queued.store(m_queue.size(), std::memory_order_relaxed);
        job->taken = true;
        lock.unlock();
        run(*job);
        lock.lock();
        job->done = true;
        m_finished.notify_all();
    }
}

WorkerPool::JobHandle WorkerPool::start(std::function<void()> work)
{
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    if (m_threads.empty() || !threadsAreOurs())
        return job; // wait() runs it
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(job);
        m_queued.store(m_queue.size(), std::memory_order_relaxed);
        // A busy thread takes the job when it is done with its own; an idle one is woken
        // (which costs the system far more than handing over a job) only when the jobs
        // waiting outnumber the threads at work or already woken. A woken thread takes a
        // while to run: until then it is not woken again for the next job.
        const std::size_t asleep = m_idle - m_woken;
        wake = asleep > 0 && m_queue.size() > m_threads.size() - asleep;
        if (wake)
            ++m_woken;
    }
    if (wake)
        m_wake.notify_one();
    return job;
}

void WorkerPool::wait(const JobHandle &job)
{
    if (m_threads.empty() || !threadsAreOurs()) {
        if (!job->done) {
            run(*job);
            job->done = true;
        }
    } else {
        std::unique_lock lock(m_mutex);
        while (!job->done) {
            // The job itself when no thread has taken it, else any other that waits.
            JobHandle next;
            if (!job->taken) {
                next = job;
                m_queue.erase(std::find(m_queue.begin(), m_queue.end(), job));
            } else if (!m_queue.empty()) {
                next = std::move(m_queue.front());
                m_queue.pop_front();
            } else {
                m_finished.wait(lock);
                continue;
            }
            next->taken = true;
            m_queued.store(m_queue.size(), std::memory_order_relaxed);
            lock.unlock();
            run(*next);
            lock.lock();
            next->done = true;
            m_finished.notify_all();
        }
    }
    if (job->error)
        std::rethrow_exception(job->error);
}

bool WorkerPool::withdraw(const JobHandle &job)
{
    if (m_threads.empty() || !threadsAreOurs()) {
        // Nothing but wait() runs the job here: withdrawn, it never runs.
        if (job->done)
            return false;
    } else {
        std::lock_guard lock(m_mutex);
        if (job->taken)
            return false;
        m_queue.erase(std::find(m_queue.begin(), m_queue.end(), job));
        m_queued.store(m_queue.size(), std::memory_order_relaxed);
    }
    job->taken = true;
    job->done = true;
    job->work = nullptr;
    return true;
}

void WorkerPool::forEach(std::size_t count, const std::function<void(std::size_t)> &work)
{
    std::atomic<std::size_t> next{0};
    const auto piece = [&next, count, &work] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            work(i);
    };
    const std::size_t helpers = count < 2 || !threadsAreOurs() ? 0 : std::min(threadCount(), count - 1);
    std::vector<JobHandle> jobs;
    jobs.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i)
        jobs.push_back(start(piece));
    // The helpers share next and work with this frame: every one is waited for before it
    // ends, also when a piece threw.
    std::exception_ptr error;
    try {
        piece();
    } catch (...) {
        error = std::current_exception();
        next = count;
    }
    for (const JobHandle &job : jobs) {
        try {
            wait(job);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
}
