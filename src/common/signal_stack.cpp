#include "common/signal_stack.h"

#include <algorithm>
#include <csignal>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Room for a handler many times over what the system asks for one.
std::size_t usableSize()
{
    return std::max<std::size_t>(std::size_t(SIGSTKSZ) * 8, 64 * 1024);
}

std::size_t pageSize()
{
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? std::size_t(size) : 4096;
}

} // namespace

AlternateSignalStack::AlternateSignalStack() : m_thread(::pthread_self())
{
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
        return;
    // A page below the stack stays unmapped: a handler that overruns it faults there
    // instead of writing over whatever lies below.
    const std::size_t guard = pageSize();
    const std::size_t size = guard + usableSize();
    void *mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
        return;
    ::mprotect(mapping, guard, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char *>(mapping) + guard;
    stack.ss_size = size - guard;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(mapping, size);
        return;
    }
    m_mapping = mapping;
    m_mappingSize = size;
    m_stack = stack.ss_sp;
}

AlternateSignalStack::~AlternateSignalStack()
{
    if (!m_mapping)
        return;
    // Gone on another thread, the stack may still be the maker's: it is left as it is.
    if (!::pthread_equal(m_thread, ::pthread_self()))
        return;
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0)
        return;
    if (!(current.ss_flags & SS_DISABLE) && current.ss_sp == m_stack) {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        if (::sigaltstack(&off, nullptr) != 0)
            return;
    }
    ::munmap(m_mapping, m_mappingSize);
}
