/*
 * Checks an equation row in two stages and colours each character as it goes. CheckSyntax walks
 * the non-blank characters, judging each against the class of the one before while counting
 * parentheses and '=' signs, and stops at the first fault with the bar's text and a red range.
 * CheckEquation runs it first, then checks the left side's name, colours every right-side token
 * and looks for forms the postfix converter would change. Only then does it convert the blank-free
 * right side with CEquationParser and append the result to the buffer. The colour vector is sized
 * to the row by CheckSyntax's reset, and every later mark relies on that length.
 */
#include "vdt/calib/equation_checker.h"

#include "common/prompter.h"
#include "common/text.h"
#include "vdt/calib/element_names.h"
#include "vdt/calib/equation_parser.h"
#include "vdt/calib/messages.h"

#include <algorithm>

namespace {

// Stands for no character: before the first non-blank character of a scan, and before or after the
// ends of the blank-free right side.
constexpr char kNone = '\0';

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAlnum(char c) { return isDigit(c) || isLetter(c); }

enum class CharClass { None, Open, Close, Operator, Equals, Data };

// Sorts a non-blank character for the neighbour checks: parentheses and '=' each stand alone, the
// parser's five operators form one class, and everything else (letters, digits, points) is data.
CharClass classOf(char c)
{
    if (c == '(')
        return CharClass::Open;
    if (c == ')')
        return CharClass::Close;
    if (c == '=')
        return CharClass::Equals;
    if (IsEquationOperator(c))
        return CharClass::Operator;
    return CharClass::Data;
}

} // namespace

void RowColours::setRange(std::size_t first, std::size_t end, EquationColour colour)
{
    // Clamping lets a range that reaches past a token stop at the row's last character; a first at
    // or past end changes nothing.
    end = std::min(end, m_colours.size());
    for (std::size_t i = first; i < end; ++i)
        m_colours[i] = colour;
}

std::string RowColours::pattern() const
{
    std::string out;
    for (const auto colour : m_colours)
        out += colour == EquationColour::Valid ? 'B' : 'R';
    return out;
}

bool CEquationChecker::IsOperator(char c)
{
    return IsEquationOperator(c);
}

bool CEquationChecker::IsNumber(std::string_view token)
{
    // Blanks count, so an untrimmed token such as " 2 " is a number; an empty token, as between
    // '*' and '(', is one too.
    return std::all_of(token.begin(), token.end(),
                       [](char c) { return isDigit(c) || c == '.' || isSpaceByte(c); });
}

std::size_t CEquationChecker::ReadToken(std::string_view text, std::string &token)
{
    // For "Fe*2" the token is "Fe" and 3 is returned; for "2" the token is "2" and 1, as no
    // delimiter follows; for "(a" the token is empty and 1.
    const auto end = std::find_if(text.begin(), text.end(),
                                  [](char c) { return IsOperator(c) || c == '(' || c == ')'; });
    token.assign(text.begin(), end);
    return token.size() + (end != text.end() ? 1 : 0);
}

int CEquationChecker::CheckSyntax(const std::string &row, RowColours &colours)
{
    colours.reset(row.size());
    m_outputBar = msg::kReady;

    const std::string trimmed = trim(row);
    // Only the trimmed row's last character is tested, so trailing blanks don't hide an operator;
    // rfind then finds that same operator's place in the row.
    for (const char c : {'+', '-', '*', '/', '^'}) {
        if (!trimmed.empty() && trimmed.back() == c) {
            m_outputBar = formatText(msg::kCantEndWith, c);
            const auto last = row.rfind(c);
            colours.setRange(last, last + 1, EquationColour::Faulty);
            return kCheckFailed;
        }
    }
    // Without '=' the whole row is red and, as with a second '=', the prompter also shows the
    // message.
    if (row.find('=') == std::string::npos) {
        m_outputBar = msg::kNeedsEquals;
        colours.setAll(EquationColour::Faulty);
        m_prompter.show(PromptIcon::Warning, msg::kNeedsEquals);
        return kCheckFailed;
    }

    // These describe the last non-blank character; a fault is marked from it through the current
    // one.
    CharClass previous = CharClass::None;
    std::size_t previousAt = 0;
    char previousChar = kNone;
    int opens = 0;
    int closes = 0;
    int equals = 0;
    // Marks the previous non-blank character through this one, with the bar's text.
    auto fault = [&](std::size_t at, const std::string &text) {
        m_outputBar = text;
        colours.setRange(previousAt, at + 1, EquationColour::Faulty);
        return kCheckFailed;
    };
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (isSpaceByte(c))
            continue;
        const CharClass cls = classOf(c);
        // The first '=' is only counted; any later one is a fault.
        if (cls == CharClass::Equals && equals > 0) {
            const std::string text = msg::kTwoEquals + row;
            m_prompter.show(PromptIcon::Warning, text);
            return fault(i, text);
        }
        // Two operators in a row, as in "a*-2", are refused; '=' is not an operator, so "Fe=-2"
        // passes here.
        if (cls == CharClass::Operator && previous == CharClass::Operator)
            return fault(i, formatText(msg::kDuplicateOperators, previousChar, c) + row);
        // An operator just before ')' leaves it without an operand; '^' before ')' passes this
        // check and is refused later in FindUncarriableForm.
        if (cls == CharClass::Close && previous == CharClass::Operator && previousChar != '^')
            return fault(i, formatText(msg::kNoDataBetween, previousChar, c));
        // A '(' right after a name or number, or a name or number right after ')', lacks an
        // operator, as in "2(a)" or "(a)2".
        if ((cls == CharClass::Open && previous == CharClass::Data)
            || (cls == CharClass::Data && previous == CharClass::Close))
            return fault(i, msg::kOperatorBetweenRed);
        if (cls == CharClass::Open && previous == CharClass::Close)
            return fault(i, msg::kOperatorBetweenParentheses);
        // After '(' only a '-' sign or '^' gets past this check; '+', '*' and '/' are refused with
        // just that character red, and '^' after '(' is refused later in FindUncarriableForm.
        if ((c == '+' || c == '*' || c == '/') && previous == CharClass::Open) {
            colours.setRange(i, i + 1, EquationColour::Faulty);
            m_outputBar = msg::kUnexpectedAfterParenthesis;
            return kCheckFailed;
        }
        // Each bool adds as 0 or 1.
        opens += cls == CharClass::Open;
        closes += cls == CharClass::Close;
        equals += cls == CharClass::Equals;
        previous = cls;
        previousAt = i;
        previousChar = c;
    }
    // The last parenthesis of the kind in excess is marked: "a=((b)" marks its second '('.
    if (opens != closes) {
        const char extra = opens > closes ? '(' : ')';
        const auto last = row.rfind(extra);
        colours.setRange(last, last + 1, EquationColour::Faulty);
        m_outputBar = opens > closes ? msg::kExtraOpenParenthesis : msg::kExtraCloseParenthesis;
        return kCheckFailed;
    }
    // A row whose last non-blank character is '(' is refused, with the mark on the row's last
    // character.
    if (previous == CharClass::Open) {
        m_outputBar = msg::kOpenParenthesisAtEnd;
        colours.setRange(row.size() - 1, row.size(), EquationColour::Faulty);
        return kCheckFailed;
    }
    return kCheckPassed;
}

bool CEquationChecker::TokenCarriable(const std::string &token, bool isNumber)
{
    if (token.size() > kMaxTokenLength)
        return false;
    // Callers pass the trimmed token. A number passes unless it starts with a point: ".5" is
    // refused, while "0.5" and the empty token pass.
    if (isNumber)
        return token.empty() || token.front() != '.';
    // A name must start with a letter and hold only letters and digits: "Fe2" passes, "2Fe" and
    // "Fe_2" do not.
    return !token.empty() && isLetter(token.front()) && std::all_of(token.begin(), token.end(), isAlnum);
}

bool CEquationChecker::FindUncarriableForm(const std::string &row, std::size_t rightStart, std::size_t &first,
                                           std::size_t &end) const
{
    // The right side as the converter sees it, with each character's place in the row.
    std::string s;
    std::vector<std::size_t> at;
    // Blanks are dropped and at keeps the row position of each kept character, so a span found in
    // s maps back to the row for colouring.
    for (std::size_t i = rightStart; i < row.size(); ++i) {
        if (!isSpaceByte(row[i])) {
            s += row[i];
            at.push_back(i);
        }
    }
    if (s.empty()) {
        // An empty right side is marked from its '=' to the row's end.
        first = rightStart - 1;
        end = row.size();
        return true;
    }
    // The end of the operand that starts at k (letters, digits and points), at least k + 1.
    auto operandEnd = [&s](std::size_t k) {
        std::size_t e = k;
        while (e < s.size() && (isAlnum(s[e]) || s[e] == '.'))
            ++e;
        // max keeps at least the character at k in the span when no operand follows it.
        return std::max(e, k + 1);
    };
    // depth counts the parentheses open so far; a ')' at depth 0 comes before any '(' that could
    // close it.
    int depth = 0;
    for (std::size_t k = 0; k < s.size(); ++k) {
        const char c = s[k];
        const char p = k > 0 ? s[k - 1] : kNone;
        const char x = k + 1 < s.size() ? s[k + 1] : kNone;
        std::size_t spanEnd = 0; // past the refused text in s; 0 while the form is fine
        if (c == '(') {
            ++depth;
            // "()" and "(^" are refused as a pair of characters.
            if (x == ')' || x == '^')
                spanEnd = k + 2;
        } else if (c == ')') {
            if (depth == 0)
                spanEnd = k + 1;
            else
                --depth;
        } else if (c == '^') {
            // A leading '^' is refused with its operand, so "^2+a" gives the span "^2"; a '^'
            // right before ')' is refused as a pair.
            if (p == kNone)
                spanEnd = operandEnd(k + 1);
            else if (x == ')')
                spanEnd = k + 2;
        } else if ((c == '+' || c == '*' || c == '/') && p == kNone) {
            spanEnd = operandEnd(k + 1);
        } else if (c == '-' && (p == kNone || p == '(') && x != '(' && !isDigit(x)) {
            const std::size_t e = operandEnd(k + 1);
            const bool plainName = p == '(' && isLetter(x) && std::all_of(s.begin() + long(k) + 1, s.begin() + long(e), isLetter);
            if (!plainName)
                spanEnd = e;
        }
        if (spanEnd > 0) {
            first = at[k];
            // spanEnd can pass the end of s (a lone leading '+' gives 2 for an s of length 1),
            // hence the clamp before mapping back.
            end = at[std::min(spanEnd, s.size()) - 1] + 1;
            return true;
        }
    }
    return false;
}

void CEquationChecker::refuse(const std::string &text, RowColours &colours, std::size_t first, std::size_t end)
{
    // Marks the range red and names the refused text on the bar; the prompter shows nothing here.
    colours.setRange(first, end, EquationColour::Faulty);
    m_outputBar = formatText(msg::kInvalidEntry, text.c_str());
}

int CEquationChecker::CheckEquation(const std::string &row, const std::string &source, std::int32_t sourceCode,
                                    RowColours &colours, CEquationBuffer &buffer)
{
    // Syntax faults end the check before any name is looked up.
    if (const int result = CheckSyntax(row, colours); result != kCheckPassed)
        return result;

    // CheckSyntax passed, so '=' is in the row and equalsAt is a real position.
    const std::size_t equalsAt = row.find('=');
    const std::string left = trim(std::string_view(row).substr(0, equalsAt));
    const std::size_t rightStart = equalsAt + 1;
    const std::string_view right = std::string_view(row).substr(rightStart);

    bool failed = false;
    std::uint8_t element = 0;
    // A left side beginning with '-' is reported through the prompter, with the side in brackets,
    // and its colours stay. Any other left side must pass the validator for the source and the
    // name table's lookup, which fills element; otherwise the whole row turns red. Right-side
    // tokens then take their own colours over it.
    if (!left.empty() && left.front() == '-') {
        m_prompter.show(PromptIcon::Warning, std::string(msg::kNegativeLeftSide) + "[" + left + "]");
        failed = true;
    } else if (!m_isValidElement(left, source) || m_elementNames.GetElementNumber(left, element) != 0) {
        colours.setAll(EquationColour::Faulty);
        failed = true;
    }

    // Every token is checked, also after a failure, so that one pass colours them all. A
    // token's colour reaches past it over its delimiter and one more character.
    std::size_t pos = 0;
    std::string token;
    while (pos < right.size()) {
        const std::size_t consumed = ReadToken(right.substr(pos), token);
        const std::size_t start = rightStart + pos;
        const bool number = IsNumber(token);
        const bool valid = (number || m_isValidElement(token, source)) && TokenCarriable(trim(token), number);
        // In "Fe=Cu*2" the token "Cu" colours "Cu*2", and then "2" colours itself, its range cut
        // at the row's end. A later token's colour overwrites whatever an earlier one reached.
        colours.setRange(start, start + token.size() + 2, valid ? EquationColour::Valid : EquationColour::Faulty);
        if (!valid) {
            m_outputBar = formatText(msg::kInvalidEntry, token.c_str());
            failed = true;
        }
        pos += consumed;
    }
    // A failure returns only after every token has been coloured.
    if (failed)
        return kCheckFailed;

    std::size_t first = 0;
    std::size_t end = 0;
    if (FindUncarriableForm(row, rightStart, first, end)) {
        // An empty right side is marked from its '=' on and names no text.
        const std::size_t from = std::max(first, rightStart);
        refuse(trim(std::string_view(row).substr(from, end - from)), colours, first, end);
        return kCheckFailed;
    }

    // The converter gets the right side without blanks, the same text FindUncarriableForm checked.
    std::string compact;
    for (const char c : right)
        if (!isSpaceByte(c))
            compact += c;
    USER_MODE_EQUATION equation;
    // Only the source code's low byte is kept.
    equation.source = static_cast<std::uint8_t>(sourceCode);
    equation.element = element;
    equation.symbol = left;
    equation.postfix = CEquationParser().ToPostfix(compact);
    // A postfix text over kMaxPostfixLength is never offered to the buffer; it, or a failed
    // Append, refuses the whole right side.
    if (equation.postfix.size() > kMaxPostfixLength || !buffer.Append(equation)) {
        refuse(trim(right), colours, rightStart, row.size());
        return kCheckFailed;
    }
    return kCheckPassed;
}
