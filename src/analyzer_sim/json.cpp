#include "analyzer_sim/json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {
constexpr int kMaxDepth = 64;
}

const char *JsonValue::typeName(Type type)
{
    switch (type) {
    case Type::Null:
        return "null";
    case Type::Bool:
        return "a boolean";
    case Type::Number:
        return "a number";
    case Type::String:
        return "a string";
    case Type::Array:
        return "an array";
    case Type::Object:
        return "an object";
    }
    return "?";
}

std::optional<std::int64_t> JsonValue::integer() const
{
    if (m_type != Type::Number)
        return std::nullopt;
    if (m_text.find_first_of(".eE") != std::string::npos)
        return std::nullopt;
    std::int64_t value = 0;
    const char *first = m_text.data();
    const char *last = first + m_text.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    return value;
}

const JsonValue *JsonValue::find(std::string_view key) const
{
    for (const auto &[name, value] : m_members) {
        if (name == key)
            return &value;
    }
    return nullptr;
}

class JsonParser {
public:
    explicit JsonParser(std::string_view text) : m_text(text) {}

    std::optional<JsonValue> parseDocument(std::string *error)
    {
        JsonValue value;
        skipSpace();
        if (!parseValue(value, 0)) {
            if (error)
                *error = m_error;
            return std::nullopt;
        }
        skipSpace();
        if (m_pos != m_text.size()) {
            fail("unexpected text after the end of the document");
            if (error)
                *error = m_error;
            return std::nullopt;
        }
        return value;
    }

private:
    bool fail(const std::string &what)
    {
        if (m_error.empty())
            m_error = "line " + std::to_string(m_line) + ", column " + std::to_string(column()) + ": " + what;
        return false;
    }
    int column() const { return static_cast<int>(m_pos - m_lineStart) + 1; }

    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }

    void skipSpace()
    {
        while (!atEnd()) {
            const char c = m_text[m_pos];
            if (c == '\n') {
                ++m_pos;
                ++m_line;
                m_lineStart = m_pos;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++m_pos;
            } else {
                break;
            }
        }
    }

    bool parseValue(JsonValue &out, int depth)
    {
        if (depth > kMaxDepth)
            return fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        out.m_line = m_line;
        out.m_column = column();
        if (atEnd())
            return fail("unexpected end of the text");
        const char c = peek();
        switch (c) {
        case '{':
            return parseObject(out, depth);
        case '[':
            return parseArray(out, depth);
        case '"':
            out.m_type = JsonValue::Type::String;
            return parseString(out.m_text);
        case 't':
            return parseWord("true", out, JsonValue::Type::Bool, true);
        case 'f':
            return parseWord("false", out, JsonValue::Type::Bool, false);
        case 'n':
            return parseWord("null", out, JsonValue::Type::Null, false);
        default:
            if (c == '-' || (c >= '0' && c <= '9'))
                return parseNumber(out);
            return fail(std::string("unexpected character '") + c + "'");
        }
    }

    bool parseWord(std::string_view word, JsonValue &out, JsonValue::Type type, bool value)
    {
        if (m_text.substr(m_pos, word.size()) != word)
            return fail("unknown word");
        m_pos += word.size();
        out.m_type = type;
        out.m_bool = value;
        return true;
    }

    bool parseNumber(JsonValue &out)
    {
        const std::size_t start = m_pos;
        if (peek() == '-')
            ++m_pos;
        if (!isDigit(peek()))
            return fail("a digit must follow '-'");
        if (peek() == '0') {
            ++m_pos;
        } else {
            while (isDigit(peek()))
                ++m_pos;
        }
        if (peek() == '.') {
            ++m_pos;
            if (!isDigit(peek()))
                return fail("a digit must follow the decimal point");
            while (isDigit(peek()))
                ++m_pos;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_pos;
            if (peek() == '+' || peek() == '-')
                ++m_pos;
            if (!isDigit(peek()))
                return fail("a digit must follow the exponent");
            while (isDigit(peek()))
                ++m_pos;
        }
        out.m_type = JsonValue::Type::Number;
        out.m_text = std::string(m_text.substr(start, m_pos - start));
        double value = 0;
        auto [ptr, ec] = std::from_chars(out.m_text.data(), out.m_text.data() + out.m_text.size(), value);
        if (ec != std::errc() || !std::isfinite(value))
            return fail("number out of range");
        (void)ptr;
        out.m_number = value;
        return true;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool parseHex4(unsigned &value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = peek();
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = unsigned(c - 'A' + 10);
            else
                return fail("\\u needs four hexadecimal digits");
            value = value * 16 + digit;
            ++m_pos;
        }
        return true;
    }

    // Strings come out as UTF-8, as written in the file; \u escapes are encoded as UTF-8
    // too. Callers that need the analyzer's 8-bit texts convert.
    bool parseString(std::string &out)
    {
        ++m_pos;   // opening quote
        out.clear();
        for (;;) {
            if (atEnd())
                return fail("unterminated string");
            const char c = m_text[m_pos];
            if (c == '"') {
                ++m_pos;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("control character inside a string");
            if (c != '\\') {
                out += c;
                ++m_pos;
                continue;
            }
            ++m_pos;
            if (atEnd())
                return fail("unterminated string");
            const char e = m_text[m_pos++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned code = 0;
                if (!parseHex4(code))
                    return false;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (m_text.substr(m_pos, 2) != "\\u")
                        return fail("unpaired surrogate in \\u escape");
                    m_pos += 2;
                    unsigned low = 0;
                    if (!parseHex4(low))
                        return false;
                    if (low < 0xDC00 || low > 0xDFFF)
                        return fail("unpaired surrogate in \\u escape");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    return fail("unpaired surrogate in \\u escape");
                }
                appendUtf8(out, code);
                break;
            }
            default:
                return fail(std::string("unknown escape '\\") + e + "'");
            }
        }
    }

    static void appendUtf8(std::string &out, unsigned code)
    {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    bool parseArray(JsonValue &out, int depth)
    {
        out.m_type = JsonValue::Type::Array;
        ++m_pos;
        skipSpace();
        if (peek() == ']') {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipSpace();
            JsonValue item;
            if (!parseValue(item, depth + 1))
                return false;
            out.m_items.push_back(std::move(item));
            skipSpace();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == ']') {
                ++m_pos;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }

    bool parseObject(JsonValue &out, int depth)
    {
        out.m_type = JsonValue::Type::Object;
        ++m_pos;
        skipSpace();
        if (peek() == '}') {
            ++m_pos;
            return true;
        }
        for (;;) {
            skipSpace();
            if (peek() != '"')
                return fail("expected a key in double quotes");
            std::string key;
            if (!parseString(key))
                return false;
            if (out.find(key))
                return fail("key \"" + key + "\" appears twice");
            skipSpace();
            if (peek() != ':')
                return fail("expected ':'");
            ++m_pos;
            skipSpace();
            JsonValue value;
            if (!parseValue(value, depth + 1))
                return false;
            out.m_members.emplace_back(std::move(key), std::move(value));
            skipSpace();
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == '}') {
                ++m_pos;
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    std::size_t m_lineStart = 0;
    std::string m_error;
};

std::optional<JsonValue> parseJson(std::string_view text, std::string *error)
{
    JsonParser parser(text);
    return parser.parseDocument(error);
}
