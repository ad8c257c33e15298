#pragma once
// The analyzer evaluates user-mode equations in postfix form. ToPostfix turns the right side
// of a checked equation into the postfix text the analyzer stores; ToInfix turns a postfix
// text read back from the analyzer into fully parenthesised infix text.
//
// Postfix text: a number is its digits and points and one blank; a negative number or a
// negated element name starts with '$'; an element name is followed by one blank (two when
// it ends the right side); an operator is its one character with no blank around it. A
// minus directly before a parenthesis at the start or after '(' is written as "0 " and a
// subtraction. Operators are ranked by code ('+' 1, '-' 2, '*' 3, '/' 4, '^' 5), and an
// operator on the stack is written before a new one only when its code is at least as
// high, so Ni+Cu-Co becomes "Ni Cu Co  -+".

#include <cstddef>
#include <string>
#include <string_view>

class CEquationParser {
public:
    CEquationParser() = default;
    virtual ~CEquationParser() = default;

    // The right side must have passed the equation checks and had every blank removed.
    std::string ToPostfix(std::string_view rightSide) const;
    // The first `length` bytes of a postfix text (at most its size). An operator met with
    // fewer than two operands combines empty texts, as the analyzer's images have always
    // been read.
    std::string ToInfix(std::string_view postfix, std::size_t length) const;
};

// The operator characters of the equation language.
bool IsEquationOperator(char c);
