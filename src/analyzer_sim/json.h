#pragma once
// Scenario files are JSON, read with nlohmann-json. What the scenarios add to it: keys keep
// the order they were written in, a key that appears twice in one object is refused, and
// nesting is bounded; every error names its line and column.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using JsonValue = nlohmann::ordered_json;

// nullopt and *error ("line 3, column 7: ...") on malformed text.
std::optional<JsonValue> parseJson(std::string_view text, std::string *error);

// The number as an integer when it is written as one (no fraction, no exponent) and fits.
std::optional<std::int64_t> jsonInteger(const JsonValue &value);
// The contents of a string value.
const std::string &jsonText(const JsonValue &value);
// "an object", "a number"...: the kind of a value, for messages.
std::string jsonKindName(const JsonValue &value);
