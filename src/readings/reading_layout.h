#pragma once
// Fixed sizes and markers of the reading file and of a reading body, and the section
// sizes that a body's layout byte selects. Shared by every reader and writer of reading
// files and by the spectrum code.

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kReadingFileHeaderSize = 1024;
inline constexpr std::uint32_t READING_FILE_MARKER = 0x43C3E083;
inline constexpr std::size_t READING_HEAD_SIZE = 48;
inline constexpr std::size_t READING_BODY_HEADER_SIZE = 44;
inline constexpr std::uint32_t kMaxReadingBodyLength = 100000;
inline constexpr std::size_t USER_FIELD_ENTRY_SIZE = 64;
inline constexpr char kDataFieldTableSignature[4] = {'V', 'D', 'T', 'H'};

// Body offset of the layout byte.
inline constexpr std::size_t kBodyLayoutByteOffset = 41;

struct ReadingLayout {
    static constexpr std::size_t InfoBlockSize(std::uint8_t layout) { return layout > 4 ? 128 : 68; }
    static constexpr std::size_t ResultsHeaderSize(std::uint8_t layout) { return layout == 5 ? 68 : 8; }
    static constexpr std::size_t ResultEntrySize(std::uint8_t layout) { return layout > 4 ? 80 : 20; }
    static constexpr std::size_t SpectrumHeaderSize(std::uint8_t layout)
    {
        switch (layout) {
        case 1:
            return 24;
        case 2:
            return 32;
        case 5:
            return 84;
        default:
            return 20;
        }
    }
};
