/*
 * Converts a blank-free right side to a postfix text and back. ToPostfix is an operator-stack
 * conversion: each operand goes straight to the output followed by a blank, a negative one marked
 * with '$'. Operators wait on a stack of codes until a parenthesis closes or a weaker operator
 * arrives, and go out with no blank after them. ToInfix reads that text back with a stack of
 * strings and writes each operator fully parenthesized.
 */
#include "vdt/calib/equation_parser.h"

#include <vector>

namespace {

constexpr char kNone = '\0';
// Marks an open parenthesis on the operator stack; operator codes start at 1, so the marker never
// equals one of them.
constexpr int kOpenParenthesis = 0;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAlnum(char c) { return isDigit(c) || isLetter(c); }

// The code doubles as binding strength: higher codes bind tighter, from '+' at 1 to '^' at 5.
int operatorCode(char c)
{
    switch (c) {
    case '+': return 1;
    case '-': return 2;
    case '*': return 3;
    case '/': return 4;
    case '^': return 5;
    default: return -1;
    }
}

char operatorOfCode(int code)
{
    // Indexed by code; the parenthesis marker at 0 is never looked up, since every caller stops at
    // it or skips it.
    static constexpr char kOperators[] = {'\0', '+', '-', '*', '/', '^'};
    return kOperators[code];
}

} // namespace

bool IsEquationOperator(char c)
{
    return operatorCode(c) > 0;
}

std::string CEquationParser::ToPostfix(std::string_view s) const
{
    std::string out;
    std::vector<int> stack;
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = s[i];
        const char p = i > 0 ? s[i - 1] : kNone;
        const char x = i + 1 < n ? s[i + 1] : kNone;
        // A number, or a sign read as part of one: a '-' at the start that is not before '(', or
        // after '(' before a digit, is written as '$' joined to the digits and points after it, so
        // "(-2.5)" gives "$2.5 ".
        if (isDigit(c) || (c == '-' && ((p == kNone && x != '(') || (p == '(' && isDigit(x))))) {
            if (c == '-') {
                out += '$';
                ++i;
            }
            while (i < n && (isDigit(s[i]) || s[i] == '.'))
                out += s[i++];
            out += ' ';
        } else if (c == '-' && p == '(' && isLetter(x)) {
            out += '$';
            ++i;
            while (i < n && isLetter(s[i]))
                out += s[i++];
            out += ' ';
        } else if (isLetter(c)) {
            while (i < n && isAlnum(s[i]))
                out += s[i++];
            out += ' ';
            // A name that ends the text gets a second blank.
            if (i == n)
                out += ' ';
        } else {
            ++i;
            // A '-' before '(' at the start or after '(' is read as 0 minus what follows: "0 " is
            // written and the '-' goes on as a binary operator, so "-(a)" gives "0 a -".
            if (c == '-' && (p == kNone || p == '(') && x == '(')
                out += "0 ";
            if (c == '(') {
                stack.push_back(kOpenParenthesis);
            } else if (c == ')') {
                // A ')' moves operators out down to its '(' and drops the marker; a ')' with no
                // '(' empties the stack.
                while (!stack.empty() && stack.back() != kOpenParenthesis) {
                    out += operatorOfCode(stack.back());
                    stack.pop_back();
                }
                if (!stack.empty())
                    stack.pop_back();
            } else if (const int code = operatorCode(c); code > 0) {
                // Operators of equal or higher code go out first, so "Cu*2+1" gives "Cu 2 *1 +"
                // and "a-b-c" groups as (a-b)-c.
                while (!stack.empty() && stack.back() != kOpenParenthesis && stack.back() >= code) {
                    out += operatorOfCode(stack.back());
                    stack.pop_back();
                }
                stack.push_back(code);
            }
        }
    }
    // Operators still waiting go out in stack order; unclosed '(' markers are dropped.
    while (!stack.empty()) {
        if (stack.back() != kOpenParenthesis)
            out += operatorOfCode(stack.back());
        stack.pop_back();
    }
    return out;
}

std::string CEquationParser::ToInfix(std::string_view postfix, std::size_t length) const
{
    const std::string_view s = postfix.substr(0, std::min(length, postfix.size()));
    std::vector<std::string> stack;
    // An operator without enough operands takes an empty string in their place.
    auto pop = [&stack] {
        if (stack.empty())
            return std::string();
        std::string top = std::move(stack.back());
        stack.pop_back();
        return top;
    };
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        // '$' starts a negative operand, written back as "(-...)": letters and digits after it
        // when a letter follows, otherwise digits and points.
        if (isDigit(c) || c == '$') {
            const bool negative = c == '$';
            std::string operand = negative ? "(-" : "";
            if (negative)
                ++i;
            if (negative && i < s.size() && isLetter(s[i])) {
                while (i < s.size() && isAlnum(s[i]))
                    operand += s[i++];
            } else {
                while (i < s.size() && (isDigit(s[i]) || s[i] == '.'))
                    operand += s[i++];
            }
            if (negative)
                operand += ')';
            stack.push_back(std::move(operand));
        } else if (isLetter(c)) {
            std::string operand;
            while (i < s.size() && isAlnum(s[i]))
                operand += s[i++];
            stack.push_back(std::move(operand));
        } else {
            // Blanks and any other byte are skipped. Each operator joins the two top strings, so
            // "Cu 2 *1 +" reads back as "((Cu * 2) + 1)".
            ++i;
            if (IsEquationOperator(c)) {
                const std::string right = pop();
                const std::string left = pop();
                stack.push_back("(" + left + " " + c + " " + right + ")");
            }
        }
    }
    // The last string pushed is the result; anything under it is dropped.
    return stack.empty() ? std::string() : stack.back();
}
