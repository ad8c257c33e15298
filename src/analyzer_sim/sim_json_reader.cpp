/*
 * Reads simulator settings from JSON values with strict checks and errors tied to a path. A
 * JsonObjectReader wraps one object: each read takes a key, marks it used and checks its type and
 * range. finish then rejects any key never taken, so every accepted key must pass through take.
 * All readers share one SimParseStatus, so after the first failure anywhere, later finish calls
 * return false. readBytesSpec builds a byte block either from hex text or from an object giving
 * size, fill, contents and typed overrides.
 */
#include "analyzer_sim/sim_json_reader.h"

#include "common/byte_writer.h"
#include "common/text.h"

#include <cmath>

namespace {

std::string rangeText(std::int64_t min, std::int64_t max)
{
    return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
}

// Accepts pairs of hex digits, with spaces, tabs, line breaks, colons or dashes allowed only
// between whole bytes. "0A:1b" gives 0A 1B, while "A 1" fails because the separator splits a byte.
// out is cleared first.
bool parseHexText(std::string_view text, std::vector<std::uint8_t> &out, std::string &what)
{
    out.clear();
    int high = -1;
    for (char c : text) {
        const int digit = hexDigitValue(c);
        if (digit < 0) {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != ':' && c != '-') {
                what = std::string("'") + c + "' is not a hexadecimal digit";
                return false;
            }
            if (high >= 0) {
                what = "hexadecimal bytes need two digits each";
                return false;
            }
            continue;
        }
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(std::uint8_t(high * 16 + digit));
            high = -1;
        }
    }
    if (high >= 0) {
        what = "odd number of hexadecimal digits";
        return false;
    }
    return true;
}

} // namespace

// "spec.set" and 2 give "spec.set[2]".
std::string indexPath(const std::string &path, std::size_t index)
{
    return path + "[" + std::to_string(index) + "]";
}

JsonObjectReader::JsonObjectReader(const JsonValue &value, std::string path, SimParseStatus &status)
    : m_value(value), m_path(std::move(path)), m_status(status)
{
    // A non-object still yields a reader; take then returns null, so optional reads succeed with
    // nothing set and required ones report missing.
    if (!value.is_object())
        fail(std::string("expected an object, found ") + jsonKindName(value));
}

const JsonValue *JsonObjectReader::take(const std::string &key)
{
    if (!m_value.is_object())
        return nullptr;
    const auto it = m_value.find(key);
    if (it == m_value.end())
        return nullptr;
    // Marking the key here is what lets finish tell read keys from unknown ones.
    m_used.insert(key);
    return &*it;
}

bool JsonObjectReader::readInt(const std::string &key, std::int64_t &out, std::int64_t min, std::int64_t max, bool required)
{
    const JsonValue *v = take(key);
    // An absent optional key leaves out unchanged and succeeds, so callers preset their defaults.
    if (!v)
        return required ? failKey(key, "missing") : true;
    const auto value = jsonInteger(*v);
    if (!value || *value < min || *value > max)
        return failKey(key, "expected " + rangeText(min, max));
    out = *value;
    return true;
}

bool JsonObjectReader::readU32(const std::string &key, std::uint32_t &out, bool required)
{
    const JsonValue *v = take(key);
    if (!v)
        return required ? failKey(key, "missing") : true;
    if (v->is_string()) {
        const std::string &s = jsonText(*v);
        // Texts take the form 0x plus one to eight hex digits, so "0xF60000" is accepted and
        // "0x123456789" is refused. Any non-hex character spoils the whole text.
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && s.size() <= 10) {
            std::uint32_t value = 0;
            bool good = true;
            for (std::size_t i = 2; i < s.size() && good; ++i) {
                const int digit = hexDigitValue(s[i]);
                good = digit >= 0;
                value = value * 16 + std::uint32_t(digit);
            }
            if (good) {
                out = value;
                return true;
            }
        }
        return failKey(key, "expected a number or a hexadecimal text such as \"0xF60000\"");
    }
    const auto value = jsonInteger(*v);
    // Numbers must be whole and within the unsigned 32-bit range.
    if (!value || *value < 0 || *value > 0xFFFFFFFFll)
        return failKey(key, "expected " + rangeText(0, 0xFFFFFFFFll));
    out = std::uint32_t(*value);
    return true;
}

bool JsonObjectReader::readDouble(const std::string &key, double &out, bool required)
{
    const JsonValue *v = take(key);
    if (!v)
        return required ? failKey(key, "missing") : true;
    if (!v->is_number())
        return failKey(key, std::string("expected a number, found ") + jsonKindName(*v));
    out = v->get<double>();
    return true;
}

bool JsonObjectReader::readBool(const std::string &key, bool &out, bool required)
{
    const JsonValue *v = take(key);
    if (!v)
        return required ? failKey(key, "missing") : true;
    if (!v->is_boolean())
        return failKey(key, std::string("expected true or false, found ") + jsonKindName(*v));
    out = v->get<bool>();
    return true;
}

bool JsonObjectReader::readText(const std::string &key, std::string &out, std::size_t maxLength, bool required)
{
    const JsonValue *v = take(key);
    if (!v)
        return required ? failKey(key, "missing") : true;
    if (!v->is_string())
        return failKey(key, std::string("expected a text, found ") + jsonKindName(*v));
    // The length limit counts the text after conversion to CP1252, not its UTF-8 bytes.
    std::string text = utf8ToCp1252(jsonText(*v));
    if (text.size() > maxLength)
        return failKey(key, "longer than " + std::to_string(maxLength) + " characters");
    out = std::move(text);
    return true;
}

bool JsonObjectReader::readTextList(const std::string &key, std::vector<std::string> &out, std::size_t maxLength)
{
    const JsonValue *v = take(key);
    if (!v)
        return true;
    if (!v->is_array())
        return failKey(key, std::string("expected an array of texts, found ") + jsonKindName(*v));
    // out is replaced only when the key is present. If an item fails, out keeps the items before
    // it, and the error names a path such as "names[3]".
    out.clear();
    for (std::size_t i = 0; i < (*v).size(); ++i) {
        const JsonValue &item = (*v)[i];
        if (!item.is_string())
            return m_status.fail(indexPath(pathOf(key), i), "expected a text");
        std::string text = utf8ToCp1252(jsonText(item));
        if (text.size() > maxLength)
            return m_status.fail(indexPath(pathOf(key), i), "longer than " + std::to_string(maxLength) + " characters");
        out.push_back(std::move(text));
    }
    return true;
}

bool JsonObjectReader::finish()
{
    // Fails at once if any reader sharing the status has failed; otherwise the first member never
    // taken is reported as an unknown key.
    if (m_status.failed() || !m_value.is_object())
        return false;
    for (const auto &member : m_value.items()) {
        if (!m_used.count(member.key()))
            return failKey(member.key(), "unknown key");
    }
    return true;
}

bool readBytesSpec(const JsonValue &value, const std::string &path, std::size_t maxSize,
                   std::vector<std::uint8_t> &out, SimParseStatus &status)
{
    std::string what;
    // The plain-string form is hex only, and its length is the block's size.
    if (value.is_string()) {
        if (!parseHexText(jsonText(value), out, what))
            return status.fail(path, what);
        if (out.size() > maxSize)
            return status.fail(path, "more than " + std::to_string(maxSize) + " bytes");
        return true;
    }
    JsonObjectReader r(value, path, status);
    std::int64_t size = -1;
    std::int64_t fill = 0;
    std::string hex;
    std::string text;
    // In the object form, size defaults to the contents' length, and fill (0 by default) pads the
    // rest.
    if (!r.readInt("size", size, 0, std::int64_t(maxSize)) || !r.readInt("fill", fill, 0, 255))
        return false;
    std::vector<std::uint8_t> head;
    // hex is read by hand here, and its bytes come before the text's.
    if (const JsonValue *h = r.take("hex")) {
        if (!h->is_string() || !parseHexText(jsonText(*h), head, what))
            return status.fail(r.pathOf("hex"), h->is_string() ? what : "expected a text of hexadecimal bytes");
    }
    if (!r.readText("text", text, maxSize))
        return false;
    head.insert(head.end(), text.begin(), text.end());
    if (size < 0)
        size = std::int64_t(head.size());
    if (head.size() > std::size_t(size))
        return r.fail("contents longer than its size");
    // Size 6, fill 255, hex "01 02" and text "AB" give 01 02 41 42 FF FF.
    out.assign(std::size_t(size), std::uint8_t(fill));
    std::copy(head.begin(), head.end(), out.begin());

    if (const JsonValue *set = r.take("set")) {
        if (!set->is_array())
            return status.fail(r.pathOf("set"), "expected an array");
        for (std::size_t i = 0; i < (*set).size(); ++i) {
            // Each set item writes one value at offset at, in array order, so where items overlap,
            // later ones overwrite earlier ones.
            JsonObjectReader p((*set)[i], indexPath(r.pathOf("set"), i), status);
            std::int64_t at = 0;
            if (!p.readInt("at", at, 0, std::int64_t(maxSize), true))
                return false;
            ByteWriter w;
            std::int64_t iv = 0;
            double dv = 0;
            std::string tv;
            int kinds = 0;
            if (const JsonValue *h = p.take("hex")) {
                std::vector<std::uint8_t> bytes;
                if (!h->is_string() || !parseHexText(jsonText(*h), bytes, what))
                    return status.fail(p.pathOf("hex"), h->is_string() ? what : "expected a text of hexadecimal bytes");
                w.bytes(bytes);
                ++kinds;
            }
            // take only tests for presence here; readText takes the key again and checks it.
            if (p.take("text")) {
                if (!p.readText("text", tv, maxSize))
                    return false;
                w.text(tv);
                ++kinds;
            }
            if (p.take("u8")) {
                if (!p.readInt("u8", iv, 0, 255))
                    return false;
                w.u8(std::uint8_t(iv));
                ++kinds;
            }
            if (p.take("u16")) {
                if (!p.readInt("u16", iv, 0, 0xFFFF))
                    return false;
                w.u16(std::uint16_t(iv));
                ++kinds;
            }
            if (p.take("u32")) {
                std::uint32_t u = 0;
                if (!p.readU32("u32", u))
                    return false;
                w.u32(u);
                ++kinds;
            }
            if (p.take("f32")) {
                if (!p.readDouble("f32", dv))
                    return false;
                w.f32(float(dv));
                ++kinds;
            }
            // finish runs before the kind count, so an unknown key is reported ahead of a missing
            // or doubled value.
            if (!p.finish())
                return false;
            if (kinds != 1)
                return p.fail("needs exactly one of hex, text, u8, u16, u32, f32");
            // at may go up to maxSize, but the value must fit inside the bytes built so far.
            if (std::size_t(at) + w.size() > out.size())
                return p.fail("reaches past the end of the bytes (" + std::to_string(out.size()) + ")");
            std::copy(w.bytes().begin(), w.bytes().end(), out.begin() + at);
        }
    }
    // Rejects unknown keys in the top-level object.
    return r.finish();
}
