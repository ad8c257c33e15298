/*
 * Exercises WorkerPool: forEach over a count of pieces, and single jobs started, waited for or
 * withdrawn, each with zero, one or more threads, and exceptions thrown inside a piece or job
 * rethrown to the caller.
 */
#include "common/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(WorkerPool, ForEachRunsEveryPieceOnceWithAnyNumberOfThreads)
{
    for (const std::size_t threads : {0u, 1u, 4u}) {
        SCOPED_TRACE(threads);
        WorkerPool pool(threads);
        for (const std::size_t count : {0u, 1u, 2u, 1000u}) {
            // Atomic counters, since pieces may run on several threads at once; a count of 0
            // checks that forEach returns with nothing to run.
            std::vector<std::atomic<int>> runs(count);
            pool.forEach(count, [&](std::size_t i) { ++runs[i]; });
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(runs[i].load(), 1) << "piece " << i << " of " << count;
        }
    }
}

TEST(WorkerPool, JobsWaitedForInAnyOrderHaveAllRun)
{
    WorkerPool pool(2);
    std::vector<int> results(50, 0);
    std::vector<WorkerPool::JobHandle> jobs;
    for (int i = 0; i < 50; ++i)
        jobs.push_back(pool.start([&results, i] { results[static_cast<std::size_t>(i)] = i * i; }));
    // Waiting newest first shows that wait works in any order; each job writes its own element, so
    // the vector needs no lock.
    for (auto it = jobs.rbegin(); it != jobs.rend(); ++it)
        pool.wait(*it);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(results[static_cast<std::size_t>(i)], i * i);
}

TEST(WorkerPool, AnExceptionReachesTheCaller)
{
    WorkerPool pool(3);
    EXPECT_THROW(pool.forEach(200,
                              [](std::size_t i) {
                                  if (i == 17)
                                      throw std::runtime_error("piece 17");
                              }),
                 std::runtime_error);
    EXPECT_THROW(pool.wait(pool.start([] { throw std::logic_error("job"); })), std::logic_error);
}

TEST(WorkerPool, AWithdrawnJobNeverRuns)
{
    for (const std::size_t threads : {0u, 1u}) {
        SCOPED_TRACE(threads);
        WorkerPool pool(threads);
        // With a thread, it is kept busy so that the next job stays queued.
        std::atomic<bool> release{false};
        const auto busy = pool.start([&release] {
            while (!release.load())
                std::this_thread::yield();
        });
        // With no thread, nothing else releases the busy job, so release is set now and its run
        // ends whenever it happens.
        if (threads == 0)
            release = true;
        bool ran = false;
        const auto job = pool.start([&ran] { ran = true; });
        EXPECT_TRUE(pool.withdraw(job));
        // The first withdraw takes the queued job off; a second finds nothing left to withdraw.
        EXPECT_FALSE(pool.withdraw(job));
        release = true;
        pool.wait(busy);
        pool.wait(job);
        EXPECT_FALSE(ran);
    }
}
