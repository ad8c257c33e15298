#pragma once
// The pseudo-terminal the simulated analyzer sits behind: the master side for the
// simulator, the slave's device path for the program under test. Raw mode, 8 bits, no
// echo, no flow control, so every byte value passes unchanged both ways.

#include <string>

class SimPseudoTerminal {
public:
    SimPseudoTerminal() = default;
    ~SimPseudoTerminal();
    SimPseudoTerminal(const SimPseudoTerminal &) = delete;
    SimPseudoTerminal &operator=(const SimPseudoTerminal &) = delete;

    bool open(std::string *error);
    void close();

    int masterFd() const { return m_master; }
    const std::string &slavePath() const { return m_slavePath; }

private:
    int m_master = -1;
    // The simulator keeps one descriptor of the slave open itself: without it, the master
    // reports a hang-up whenever the program under test has the port closed, and input
    // written before the program opens it would be lost.
    int m_slaveKeeper = -1;
    std::string m_slavePath;
};
