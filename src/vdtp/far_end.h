#pragma once
// What the programmer has learned of the analyzer at the far end of its port, for telling a
// frame's own reply from a stray one (frame_exchange.h). The port keeps it, so that what one
// port learned never speaks for another.

#include <bitset>
#include <chrono>
#include <cstdint>
#include <map>

// Whether the analyzer puts the sequence byte of the frame it answers in its reply.
enum class AnalyzerEcho { Unknown, Echoes, DoesNotEcho };

// What one opening of the port has taught; it begins anew with each opening.
struct FarEnd {
    using Clock = std::chrono::steady_clock;

    std::uint64_t connection = 0;
    AnalyzerEcho echo = AnalyzerEcho::Unknown;
    // The commands whose frames have had a reply that carried the frame's byte.
    std::bitset<256> echoedBy;
    // The frame sent last (another try of it carries the same byte): its tries and the
    // replies taken for them.
    bool anyFrame = false;
    std::uint8_t command = 0;
    std::uint8_t sequence = 0;
    int tries = 0;
    int answers = 0;
    int timeoutMs = 0;           // scaled
    Clock::time_point lastEvent; // its last answer or give-up
    // Answers still owed by tries of a frame done with, and until when they may come: one
    // reply's time after that frame's last answer or give-up.
    int owed = 0;
    std::uint8_t owedCommand = 0;
    Clock::time_point owedUntil;
    std::uint64_t unmatched = 0;
    std::uint64_t droppedSeen = 0; // the port's count of input dropped, as last looked at
};

// Frames given up on whose answer has not come, by command and sequence byte, over every
// opening of the port (an analyzer may answer after Disconnect and Connect): a reply that
// carries one may be that late answer. A byte is forgotten when a frame of its command
// carries it again, and when a reply heard during the echo question carried it (the answer
// came, or the byte is the analyzer's own).
class GivenUpFrames {
public:
    void add(std::uint8_t command, std::uint8_t sequence) { m_bytes[command].set(sequence); }
    void forget(std::uint8_t command, std::uint8_t sequence)
    {
        if (const auto it = m_bytes.find(command); it != m_bytes.end())
            it->second.reset(sequence);
    }
    bool has(std::uint8_t command, std::uint8_t sequence) const
    {
        const auto it = m_bytes.find(command);
        return it != m_bytes.end() && it->second.test(sequence);
    }

private:
    std::map<std::uint8_t, std::bitset<256>> m_bytes;
};
