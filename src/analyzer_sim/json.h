#pragma once
// A small JSON reader for scenario files: objects keep their keys in order and refuse
// duplicates, numbers keep their text so integers are read exactly, and every error names
// its line and column. Nesting is bounded so hostile input cannot exhaust the stack.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class JsonValue {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isBool() const { return m_type == Type::Bool; }
    bool isNumber() const { return m_type == Type::Number; }
    bool isString() const { return m_type == Type::String; }
    bool isArray() const { return m_type == Type::Array; }
    bool isObject() const { return m_type == Type::Object; }

    bool boolValue() const { return m_bool; }
    double number() const { return m_number; }
    // The number as an integer when it is one (no fraction, no exponent) and fits.
    std::optional<std::int64_t> integer() const;
    const std::string &string() const { return m_text; }
    const std::vector<JsonValue> &items() const { return m_items; }
    const std::vector<std::pair<std::string, JsonValue>> &members() const { return m_members; }
    const JsonValue *find(std::string_view key) const;

    // Where the value starts in the text, for messages.
    int line() const { return m_line; }
    int column() const { return m_column; }

    static const char *typeName(Type type);

private:
    friend class JsonParser;
    Type m_type = Type::Null;
    bool m_bool = false;
    double m_number = 0;
    std::string m_text;                // string contents, or a number's text
    std::vector<JsonValue> m_items;
    std::vector<std::pair<std::string, JsonValue>> m_members;
    int m_line = 0;
    int m_column = 0;
};

// nullopt and *error ("line 3, column 7: expected ':'") on malformed text.
std::optional<JsonValue> parseJson(std::string_view text, std::string *error);
