#pragma once
// Reading one JSON object of a scenario: typed fields with their ranges, every key used
// at most once, unknown keys refused, and the first error kept with the key's path
// ("readings[2].mode: expected a number from 1 to 65535").

#include "analyzer_sim/json.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct SimParseStatus {
    std::string error;
    bool failed() const { return !error.empty(); }
    bool fail(const std::string &path, const std::string &what)
    {
        if (error.empty())
            error = path + ": " + what;
        return false;
    }
};

class JsonObjectReader {
public:
    // A value that is not an object fails at once.
    JsonObjectReader(const JsonValue &value, std::string path, SimParseStatus &status);

    bool ok() const { return !m_status.failed(); }
    const std::string &path() const { return m_path; }
    std::string pathOf(const std::string &key) const { return m_path.empty() ? key : m_path + "." + key; }
    bool fail(const std::string &what) { return m_status.fail(m_path.empty() ? "scenario" : m_path, what); }
    bool failKey(const std::string &key, const std::string &what) { return m_status.fail(pathOf(key), what); }

    // The member, marked as used; null when absent.
    const JsonValue *take(const std::string &key);

    // Each returns false when the key is present and wrong (the error is recorded), true
    // when absent (out unchanged) or read. required = absent is an error too.
    bool readInt(const std::string &key, std::int64_t &out, std::int64_t min, std::int64_t max, bool required = false);
    // Accepts a number or a text "0x..." (addresses read better in hexadecimal).
    bool readU32(const std::string &key, std::uint32_t &out, bool required = false);
    bool readDouble(const std::string &key, double &out, bool required = false);
    bool readBool(const std::string &key, bool &out, bool required = false);
    // Converted to the analyzer's 8-bit characters; at most maxLength of them.
    bool readText(const std::string &key, std::string &out, std::size_t maxLength, bool required = false);
    bool readTextList(const std::string &key, std::vector<std::string> &out, std::size_t maxLength);

    template <class T>
    bool readSmall(const std::string &key, T &out, std::int64_t min, std::int64_t max, bool required = false)
    {
        std::int64_t v = out;
        if (!readInt(key, v, min, max, required))
            return false;
        out = static_cast<T>(v);
        return true;
    }

    // Every member must have been taken; the first one that was not is an error.
    bool finish();

private:
    const JsonValue &m_value;
    std::string m_path;
    SimParseStatus &m_status;
    std::set<std::string> m_used;
};

// "name[3]"
std::string indexPath(const std::string &path, std::size_t index);

// Bytes from a hexadecimal text ("43 52 41 42", white space and ':' between pairs allowed)
// or an object {"size": n, "fill": b, "hex": "...", "text": "...", "set": [{"at": off, ...}]}.
bool readBytesSpec(const JsonValue &value, const std::string &path, std::size_t maxSize,
                   std::vector<std::uint8_t> &out, SimParseStatus &status);
