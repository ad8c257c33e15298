#pragma once
// A few threads that run the pieces of one large job at once: work that is the same for
// many readings (expanding their spectra, writing their rows as text) is spread over the
// processor's cores. Each piece may read what the caller shares with it but write only
// its own results; the caller takes the results once the pieces it waits for have run,
// in the order it chooses, so the pool never changes the order of anything.
//
// The program's pool starts its threads on first use and stops them when the program
// ends. A caller that waits for a piece no thread has taken yet runs it itself, so work
// always finishes, also in a forked child (which has none of its parent's threads).

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>


class WorkerPool {
public:
    // The program's pool: one thread for each core but the caller's.
    static WorkerPool &shared();

    explicit WorkerPool(std::size_t threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    std::size_t threadCount() const { return m_threads.size(); }

    // A piece of work handed to the pool, to be waited for with wait().
    struct Job;
    using JobHandle = std::shared_ptr<Job>;
    JobHandle start(std::function<void()> work);
    // Returns once the job has run; runs it here when no pool thread has taken it yet,
    // and other waiting jobs while a pool thread runs it. An exception the job threw is
    // thrown again here.
    void wait(const JobHandle &job);
    // Takes a job back that no thread has taken yet (its work is no longer wanted): true
    // when it will not run.
    bool withdraw(const JobHandle &job);

    // Runs work(i) for every i below count, on the pool's threads and the calling one,
    // and returns when all have run (in no particular order).
    void forEach(std::size_t count, const std::function<void(std::size_t)> &work);

private:
    void serve();
    static void run(Job &job);
    // False in a forked child: the threads were its parent's.
    bool threadsAreOurs() const;

    std::mutex m_mutex;
    std::condition_variable m_wake;     // a job was queued, or the pool stops
    std::condition_variable m_finished; // a job has run
    std::deque<JobHandle> m_queue;
    std::vector<std::thread> m_threads;
    std::atomic<std::size_t> m_queued{0}; // the queue's length, for threads looking for a job
    std::size_t m_idle = 0;               // threads asleep until a job comes
    std::size_t m_woken = 0;              // of those, woken and not yet running
    bool m_stopping = false;
    unsigned m_forks; // forks counted when the threads started
};

struct WorkerPool::Job {
    std::function<void()> work;
    // Both guarded by the pool's mutex.
    bool taken = false;
    bool done = false;
    std::exception_ptr error;
};
