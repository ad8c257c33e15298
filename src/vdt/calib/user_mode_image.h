#pragma once
// The user-mode image: what one of the analyzer's four user-mode areas holds. A 48-byte
// head, then the equations one after the other without gaps or terminators, each a 10-byte
// head and the postfix text of its right side. Little-endian.
//
//   head      [0] tag "V1MU".."V4MU"  [4] version, 4 characters NUL-padded  [8] u32 area
//             address  [12] user-mode id 39..42  [13] base-mode id  [14] equation count
//             [15] 0  [16] u32 0  [20] name, 20 bytes NUL-terminated  [40] source bit  [41] 0
//   equation  [0] source bit  [1] 0  [2] element number  [3] 0  [4] symbol, 4 bytes
//             NUL-terminated  [8] u16 postfix length n  [10] n bytes of postfix text

#include "common/byte_reader.h"
#include "common/byte_writer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

inline constexpr std::size_t USER_MODE_HEAD_SIZE = 48;
inline constexpr std::size_t USER_MODE_EQUATION_HEAD_SIZE = 10;
inline constexpr std::size_t kUserModeNameField = 20;
inline constexpr std::size_t kUserModeVersionField = 4;
inline constexpr std::size_t kUserModeSymbolField = 4;
// What the dialog's Name and Version edits take.
inline constexpr std::size_t kUserModeNameMax = 10;
inline constexpr std::size_t kUserModeVersionMax = 4;
// One postfix text, the image's body and its equations at most.
inline constexpr std::size_t kMaxPostfixLength = 499;
inline constexpr std::size_t kEquationBufferSize = 10160;
inline constexpr int kMaxImageEquations = 31;
// The dialog has rows for this many equations.
inline constexpr int kEquationRows = 16;

struct USER_MODE_HEAD {
    std::uint32_t tag = 0;
    std::string version;       // at most 4 characters
    std::uint32_t address = 0;
    std::uint8_t modeId = 0;
    std::uint8_t baseModeId = 0;
    std::uint8_t equationCount = 0;
    std::string name;          // at most 10 characters when sent
    std::uint8_t source = 0;
};
void writeUserModeHead(ByteWriter &w, const USER_MODE_HEAD &head);
// Reads the 48 bytes; check r.ok() once after.
USER_MODE_HEAD readUserModeHead(ByteReader &r);

struct USER_MODE_EQUATION {
    std::uint8_t source = 0;
    std::uint8_t element = 0;
    std::string symbol;        // at most 3 characters
    std::string postfix;
};
void writeUserModeEquation(ByteWriter &w, const USER_MODE_EQUATION &equation);

// One user-mode area: its mode id, its area type for R_GET_LIBRARY_ADDRESS, its fixed
// address on analyzers of the older memory layout, and its tag.
struct USER_MODE_AREA {
    std::uint8_t modeId;
    std::uint8_t areaType;
    std::uint32_t olderLayoutAddress;
    std::uint32_t tag;
};
// Null for an id outside 39..42.
const USER_MODE_AREA *userModeArea(int modeId);
bool isUserModeTag(std::uint32_t tag);

// The image's body while it is built: the equations from offset 48 on, with a write
// position, an equation count and a total length. It describes a valid body only after a
// verification that passed every row.
class CEquationBuffer {
public:
    CEquationBuffer() { m_Data.fill(0); }

    void Reset();
    // False (nothing written) when the equation does not fit.
    bool Append(const USER_MODE_EQUATION &equation);
    std::span<const std::uint8_t> body() const { return std::span(m_Data).first(m_nTotalLength); }

    std::uint16_t m_wWritePos = 0;
    std::uint8_t m_cEquationCount = 0;
    std::uint32_t m_nTotalLength = 0;

private:
    std::array<std::uint8_t, kEquationBufferSize> m_Data;
};
