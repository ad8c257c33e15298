#pragma once
// An alternate signal stack for the thread that makes it. A crash handler set with
// SA_ONSTACK then runs on it, also when what failed is the thread's own stack: a runaway
// recursion ends in SIGSEGV on an exhausted stack, where no handler could start.
//
// A thread makes one at its start and keeps it while it runs. A stack the thread already
// has (the sanitizers' runtime gives threads one of their own) is kept, and the object does
// nothing; what it set itself it takes away and frees when it goes, on the thread that made
// it. Where no stack can be had the thread goes on without, as before.

#include <cstddef>

#include <pthread.h>

class AlternateSignalStack {
public:
    AlternateSignalStack();
    ~AlternateSignalStack();
    AlternateSignalStack(const AlternateSignalStack &) = delete;
    AlternateSignalStack &operator=(const AlternateSignalStack &) = delete;

private:
    pthread_t m_thread;
    void *m_mapping = nullptr;
    std::size_t m_mappingSize = 0;
    void *m_stack = nullptr;
};
