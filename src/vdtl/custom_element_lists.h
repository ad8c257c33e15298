#pragma once
// The four custom element lists a new additional library can take its element slots from,
// one per analyzer mode group, refilled from an element-list shared object.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Prompter;

enum CustomMode { kPreciousMetals = 0, kAlloy = 1, kFpBulk = 2, kPlastic = 3 };
inline constexpr int kCustomModeCount = 4;

struct CustomElementList {
    std::vector<std::string> symbols;
    std::array<std::uint8_t, 32> atomicNumbers{};   // of the first 32 symbols
};

class CCustomElementLists {
public:
    // Every list starts as the 32 slots of the default element table.
    CCustomElementLists();

    // Loads the object at path and refills the mode's list; 0 always, as callers expect.
    // A list of more than 32 symbols is cut to 32 after a message.
    int LoadCustomElementList(const std::string &path, int mode, Prompter &prompter);

    int GetModeElementCount(int mode) const;
    std::string GetModeSymbol(int mode, int index) const;
    void GetModeList(int mode, std::vector<std::string> &out) const;
    const CustomElementList &list(int mode) const;

    char GetCustomMode() const { return m_mode; }
    void SetCustomMode(int mode);

private:
    std::array<CustomElementList, kCustomModeCount> m_lists;
    char m_mode = 0;
};
