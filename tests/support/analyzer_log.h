#pragma once
// What the simulated analyzer's log (its --log option) tells a test of the replies it sends:
// it logs a reply as it begins to put it on the line.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

// The length of the first memory reply of a thousand bytes or more in the log (a table's
// data, not a header); 0 while the analyzer has logged none.
inline std::uint64_t firstLongMemoryReplyBytes(const std::string &logPath)
{
    std::ifstream file(logPath, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    static const std::regex reply(R"(out 82 R_READ_MEMORY +len (\d{4,}))");
    std::smatch found;
    return std::regex_search(text, found, reply) ? std::stoull(found[1].str()) : 0;
}

// How long `bytes` take on a line paced at `baud`: ten bits a byte.
inline std::int64_t msOnTheLine(std::uint64_t bytes, int baud)
{
    return std::int64_t(bytes * 10 * 1000 / std::uint64_t(baud));
}
