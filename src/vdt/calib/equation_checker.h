#pragma once
// The checks every non-empty equation row passes before it can be sent to the analyzer:
// a syntax check on the row's characters, then a check that knows which element names are
// allowed. They colour the row (accepted text dark blue, faults red), write to the output
// bar, report through the prompter, and append a row that passes to the equation buffer.
//
// Besides the faults the system has always reported, a row is refused (as an invalid entry)
// when the converter could not carry it faithfully to the analyzer: a token of more than 29
// characters, a number that starts with a point, a name that is not letters then letters and
// digits, a leading '+', '*', '/' or '^', a '-' at the start or after '(' that is not followed
// by a number, a parenthesis or (after '(') a plain name, '^' next to a parenthesis, a ')'
// before its '(', and a postfix text longer than 499 bytes. Every form the converter handles
// passes exactly as before.

#include "vdt/calib/user_mode_image.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CElementNameTable;
class Prompter;

// The two colours of a checked row's text.
enum class EquationColour : std::uint8_t { Valid, Faulty };
inline constexpr std::uint32_t kValidTextRgb = 0x000080;  // dark blue
inline constexpr std::uint32_t kFaultyTextRgb = 0xFF0000; // red

// A colour per character of a row, as the checks leave it.
class RowColours {
public:
    void reset(std::size_t length) { m_colours.assign(length, EquationColour::Valid); }
    void setAll(EquationColour colour) { std::fill(m_colours.begin(), m_colours.end(), colour); }
    // Characters first up to, not including, end (cut at the row's end).
    void setRange(std::size_t first, std::size_t end, EquationColour colour);
    const std::vector<EquationColour> &colours() const { return m_colours; }
    // "B" for each dark-blue and "R" for each red character, for tests and traces.
    std::string pattern() const;

private:
    std::vector<EquationColour> m_colours;
};

// Results of the checks.
inline constexpr int kCheckPassed = 0;
inline constexpr int kCheckFailed = 201;
inline constexpr int kNoElementNames = 213;
// The longest token of a right side.
inline constexpr std::size_t kMaxTokenLength = 29;

class CEquationChecker {
public:
    // Whether a name is one the calibration library gives for the base mode and a source.
    using ElementValidator = std::function<bool(const std::string &name, const std::string &source)>;

    CEquationChecker(Prompter &prompter, const CElementNameTable &elementNames, ElementValidator isValidElement,
                     std::string &outputBar)
        : m_prompter(prompter), m_elementNames(elementNames), m_isValidElement(std::move(isValidElement)),
          m_outputBar(outputBar)
    {
    }

    // 0 or 201; colours has one entry per character of row afterwards.
    int CheckSyntax(const std::string &row, RowColours &colours);
    // 0 or 201. On 0 the equation is in the buffer: the row's source code (sourceCode's low
    // byte), the left side's element number and symbol, and the postfix text.
    int CheckEquation(const std::string &row, const std::string &source, std::int32_t sourceCode,
                      RowColours &colours, CEquationBuffer &buffer);

    // The characters up to the next operator, '(' or ')' into token; returns how many were
    // consumed (the token and that one delimiter).
    static std::size_t ReadToken(std::string_view text, std::string &token);
    static bool IsOperator(char c);
    // Every character a digit, '.' or a blank; true for an empty token.
    static bool IsNumber(std::string_view token);

private:
    // A token the converter cannot carry, or an empty text when it can.
    static bool TokenCarriable(const std::string &token, bool isNumber);
    // The first form of the right side the converter cannot carry: its first and end
    // positions in the row; false when there is none.
    bool FindUncarriableForm(const std::string &row, std::size_t rightStart, std::size_t &first,
                             std::size_t &end) const;
    void refuse(const std::string &text, RowColours &colours, std::size_t first, std::size_t end);

    Prompter &m_prompter;
    const CElementNameTable &m_elementNames;
    ElementValidator m_isValidElement;
    std::string &m_outputBar;
};
