// A thread's alternate signal stack: set where the thread has none and taken away again,
// left alone where it has one (the sanitizers' runtime gives threads their own).

#include "common/signal_stack.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <vector>

#include <signal.h>

namespace {

stack_t currentStack()
{
    stack_t current{};
    EXPECT_EQ(::sigaltstack(nullptr, &current), 0);
    return current;
}

// Runs `check` on a thread of its own that starts with `before` as its alternate stack
// (nullptr: none), and gives the thread back what it had.
template <class Check>
void onThreadWith(const stack_t *before, Check check)
{
    std::thread([&] {
        const stack_t had = currentStack();
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ASSERT_EQ(::sigaltstack(before ? before : &off, nullptr), 0);
        check();
        if (had.ss_flags & SS_DISABLE)
            ::sigaltstack(&off, nullptr);
        else
            ::sigaltstack(&had, nullptr);
    }).join();
}

} // namespace

TEST(AlternateSignalStack, SetWhereTheThreadHasNoneAndTakenAwayAfter)
{
    onThreadWith(nullptr, [] {
        {
            const AlternateSignalStack stack;
            const stack_t set = currentStack();
            EXPECT_FALSE(set.ss_flags & SS_DISABLE);
            EXPECT_GE(set.ss_size, 4 * std::size_t(SIGSTKSZ));
            // All of it can be written.
            auto *bytes = static_cast<volatile char *>(set.ss_sp);
            bytes[0] = 1;
            bytes[set.ss_size - 1] = 1;
        }
        EXPECT_TRUE(currentStack().ss_flags & SS_DISABLE);
    });
}

TEST(AlternateSignalStack, AStackTheThreadHasIsKept)
{
    std::vector<char> own(4 * std::size_t(SIGSTKSZ));
    stack_t before{};
    before.ss_sp = own.data();
    before.ss_size = own.size();
    onThreadWith(&before, [&] {
        {
            const AlternateSignalStack stack;
            EXPECT_EQ(currentStack().ss_sp, own.data());
        }
        const stack_t after = currentStack();
        EXPECT_FALSE(after.ss_flags & SS_DISABLE);
        EXPECT_EQ(after.ss_sp, own.data());
    });
}
