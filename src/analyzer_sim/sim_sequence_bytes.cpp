/*
 * Gives each reply's sequence byte by the mode set(); set() also restarts the counter and reseeds
 * the generator, so the same mode and value repeat the same bytes.
 */
#include "analyzer_sim/sim_sequence_bytes.h"

void SimSequenceBytes::set(SimSequenceMode mode, std::uint8_t value)
{
    m_mode = mode;
    m_value = value;
    m_counter = value;
    // Seeding with value + 1 keeps the seed non-zero, which minstd_rand would replace with 1,
    // making values 0 and 1 give one run.
    m_random.seed(value + 1u);
}

std::uint8_t SimSequenceBytes::next(std::uint8_t requestByte)
{
    switch (m_mode) {
    case SimSequenceMode::Echo:
        return requestByte;
    case SimSequenceMode::Fixed:
        return m_value;
    case SimSequenceMode::OwnCounter:
        return m_counter++;
    case SimSequenceMode::FramePlusOne:
        return std::uint8_t(requestByte + 1);
    case SimSequenceMode::Random:
        return std::uint8_t(m_random() >> 8);
    }
    return requestByte;
}
