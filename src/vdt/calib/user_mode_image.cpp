/*
 * Serializes user-mode heads and equations into the analyzer's byte layout, reads a head back, and
 * maps a user-mode id or tag to its area. It also accumulates checked equations into the
 * fixed-size body that is sent after the head.
 */
#include "vdt/calib/user_mode_image.h"

#include "link/analyzer_memory.h"

#include <algorithm>
#include <cassert>

namespace {

// Up to `width` characters, NUL-padded; a full field has no terminator.
void paddedText(ByteWriter &w, const std::string &text, std::size_t width)
{
    // Example: version "V1" with width 4 writes V, 1 and two zeros; "ABCDE" writes ABCD and no
    // terminator.
    const std::size_t n = std::min(text.size(), width);
    w.text(std::string_view(text).substr(0, n));
    w.zeros(width - n);
}

const USER_MODE_AREA kAreas[] = {
    {kFirstUserModeId, AREA_USER_MODE1, kOlderLayoutUserModeAddresses[0], kUserModeTags[0]},
    {kFirstUserModeId + 1, AREA_USER_MODE1 + 1, kOlderLayoutUserModeAddresses[1], kUserModeTags[1]},
    {kFirstUserModeId + 2, AREA_USER_MODE1 + 2, kOlderLayoutUserModeAddresses[2], kUserModeTags[2]},
    {kLastUserModeId, AREA_USER_MODE4, kOlderLayoutUserModeAddresses[3], kUserModeTags[3]},
};

} // namespace

void writeUserModeHead(ByteWriter &w, const USER_MODE_HEAD &head)
{
    // Field sizes sum to 4+4+4+1+1+1+1+4+20+1+7 = 48, which the assert checks against
    // USER_MODE_HEAD_SIZE.
    [[maybe_unused]] const std::size_t start = w.size();
    w.u32(head.tag);
    paddedText(w, head.version, kUserModeVersionField);
    w.u32(head.address);
    w.u8(head.modeId);
    w.u8(head.baseModeId);
    w.u8(head.equationCount);
    w.u8(0);
    w.u32(0);
    // The name is cut to 10 characters before going into its 20-byte field.
    w.fixedText(head.name.substr(0, std::min(head.name.size(), kUserModeNameMax)), kUserModeNameField);
    w.u8(head.source);
    w.zeros(7);
    assert(w.size() - start == USER_MODE_HEAD_SIZE);
}

USER_MODE_HEAD readUserModeHead(ByteReader &r)
{
    USER_MODE_HEAD head;
    head.tag = r.u32();
    head.version = r.fixedText(kUserModeVersionField);
    head.address = r.u32();
    head.modeId = r.u8();
    head.baseModeId = r.u8();
    head.equationCount = r.u8();
    // Skips the zero byte at 15 and the zero u32 at 16.
    r.skip(5);
    head.name = r.fixedText(kUserModeNameField);
    head.source = r.u8();
    r.skip(7);
    return head;
}

void writeUserModeEquation(ByteWriter &w, const USER_MODE_EQUATION &equation)
{
    w.u8(equation.source);
    w.u8(0);
    w.u8(equation.element);
    w.u8(0);
    w.fixedText(equation.symbol, kUserModeSymbolField);
    w.u16(static_cast<std::uint16_t>(equation.postfix.size()));
    w.text(equation.postfix);
}

const USER_MODE_AREA *userModeArea(int modeId)
{
    for (const auto &area : kAreas)
        if (area.modeId == modeId)
            return &area;
    return nullptr;
}

bool isUserModeTag(std::uint32_t tag)
{
    return std::find(std::begin(kUserModeTags), std::end(kUserModeTags), tag) != std::end(kUserModeTags);
}

void CEquationBuffer::Reset()
{
    m_wWritePos = 0;
    m_cEquationCount = 0;
    m_nTotalLength = 0;
}

bool CEquationBuffer::Append(const USER_MODE_EQUATION &equation)
{
    // Both limits are checked before writing, so a refused equation leaves the buffer unchanged.
    // Example: with an empty buffer and a 20-character postfix, 10+20 = 30 bytes are written and
    // the position becomes 30.
    if (equation.postfix.size() > kMaxPostfixLength
        || m_wWritePos + USER_MODE_EQUATION_HEAD_SIZE + equation.postfix.size() > m_Data.size())
        return false;
    ByteWriter w(USER_MODE_EQUATION_HEAD_SIZE + equation.postfix.size());
    writeUserModeEquation(w, equation);
    std::copy(w.bytes().begin(), w.bytes().end(), m_Data.begin() + m_wWritePos);
    // The equation count is not changed here; VerifyAll counts the rows that passed.
    m_wWritePos = static_cast<std::uint16_t>(m_wWritePos + w.size());
    m_nTotalLength = m_wWritePos;
    return true;
}
