/*
 * Parses scenario JSON with nlohmann's ordered_json and a parser callback that throws
 * ScenarioJsonError when nesting goes past kMaxDepth or a key repeats within one object. The
 * library's own parse errors get a line-and-column prefix and keep the library's message with its
 * position part removed. Either kind of failure ends as nullopt, with the text in *error when
 * error is not null. The other helpers read integers, string contents and kind names from parsed
 * values for the scenario reader's messages.
 */
#include "analyzer_sim/json.h"

#include <limits>
#include <set>
#include <vector>

namespace {
constexpr int kMaxDepth = 64;

// A refusal of the scenario rules met while parsing; it ends the parse.
struct ScenarioJsonError {
    std::string what;
};

// Line and column (both from 1) of the byte at offset.
std::string positionOf(std::string_view text, std::size_t offset)
{
    int line = 1;
    int column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// nlohmann's text after its own position prefix ("syntax error while parsing ...").
std::string describe(const nlohmann::json::parse_error &e, std::string_view text)
{
    // A byte count past the text's end means the input ran out, so the library's message is
    // replaced.
    if (e.byte > text.size())
        return "unexpected end of the text";
    std::string what = e.what();
    // Keeps what follows the first ": " after "column ", which is the library's description
    // without its position.
    const auto at = what.find("column ");
    if (at != std::string::npos) {
        const auto colon = what.find(": ", at);
        if (colon != std::string::npos)
            return what.substr(colon + 2);
    }
    return what;
}
} // namespace

std::optional<JsonValue> parseJson(std::string_view text, std::string *error)
{
    // One set of keys per object being read, to refuse a key that appears twice.
    std::vector<std::set<std::string>> keys;
    // The callback runs for every parse event; throwing ends the parse, and returning true keeps
    // every value.
    const auto check = [&keys](int depth, JsonValue::parse_event_t event, JsonValue &parsed) {
        if (depth > kMaxDepth)
            throw ScenarioJsonError{"nesting deeper than " + std::to_string(kMaxDepth) + " levels"};
        switch (event) {
        case JsonValue::parse_event_t::object_start:
            // A fresh key set for each object that opens, popped when it closes, so equal keys in
            // sibling or nested objects are allowed.
            keys.emplace_back();
            break;
        case JsonValue::parse_event_t::object_end:
            if (!keys.empty())
                keys.pop_back();
            break;
        case JsonValue::parse_event_t::key:
            // insert's second member is false when the key is already in the innermost object's
            // set.
            if (!keys.empty() && !keys.back().insert(parsed.get<std::string>()).second)
                throw ScenarioJsonError{"key \"" + parsed.get<std::string>() + "\" appears twice"};
            break;
        default:
            break;
        }
        return true;
    };
    try {
        return JsonValue::parse(text.begin(), text.end(), check);
    } catch (const nlohmann::json::parse_error &e) {
        // byte counts from 1; it names the character where reading stopped.
        const std::size_t offset = e.byte > 0 ? e.byte - 1 : 0;
        if (error)
            *error = positionOf(text, offset) + ": " + describe(e, text);
    } catch (const ScenarioJsonError &e) {
        if (error)
            *error = e.what;
    }
    return std::nullopt;
}

std::optional<std::int64_t> jsonInteger(const JsonValue &value)
{
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        // Unsigned values above INT64_MAX are refused rather than wrapped to a negative number.
        if (v > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return std::int64_t(v);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return std::nullopt;
}

const std::string &jsonText(const JsonValue &value)
{
    // The value must be a string: get_ref throws on any other type.
    return value.get_ref<const std::string &>();
}

std::string jsonKindName(const JsonValue &value)
{
    switch (value.type()) {
    case JsonValue::value_t::null:
        return "null";
    case JsonValue::value_t::boolean:
        return "a boolean";
    case JsonValue::value_t::string:
        return "a string";
    case JsonValue::value_t::array:
        return "an array";
    case JsonValue::value_t::object:
        return "an object";
    default:
        // Every numeric kind (integer, unsigned and floating) falls to the default.
        return "a number";
    }
}
