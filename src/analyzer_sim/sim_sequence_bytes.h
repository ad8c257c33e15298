#pragma once
// What the simulated analyzer puts in the sequence byte (byte 5) of its replies. The
// instrument echoes the request's byte; other analyzers put something else there, and the
// programs have to tell their replies from stray ones all the same.

#include <cstdint>
#include <random>

enum class SimSequenceMode {
    Echo,         // the request's byte
    Fixed,        // always `value`
    OwnCounter,   // a count of its own replies: `value` on the first, one more on each after
    FramePlusOne, // the request's byte + 1
    Random,       // random bytes; the same run for the same `value` (the seed)
};

class SimSequenceBytes {
public:
    void set(SimSequenceMode mode, std::uint8_t value);
    SimSequenceMode mode() const { return m_mode; }
    // The byte of the reply to a request that carries `requestByte`.
    std::uint8_t next(std::uint8_t requestByte);

private:
    SimSequenceMode m_mode = SimSequenceMode::Echo;
    std::uint8_t m_value = 0;
    std::uint8_t m_counter = 0;
    std::minstd_rand m_random;
};
