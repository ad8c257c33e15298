#pragma once
// The three R_REPROGRAM frames of a firmware upload:
//
//   [0] R_REPROGRAM  [1..4] length = n + 14  [5] sequence  [6] sub-command
//   [7..10] address (u32 LE)  [11..10+n] data  checksum (u16 LE)  end byte
//
//   erase   R_REPROGRAM_ERASE   address 0       16 bytes: the part's tag in reverse byte
//                                               order, header bytes 4 to 7, start, end
//   write   R_REPROGRAM_WRITE   where the block goes   the block
//   finish  R_REPROGRAM_FINISH  the finish value       nothing
//
// Each build takes the next value of the sequence counter; a frame is built once and sent
// unchanged on every retry.

#include "vdtp/firmware_image.h"

#include <cstdint>

class CRemoteCommand;
class Prompter;

inline constexpr std::uint32_t kEraseDataSize = 16;

// The erase frame's data for an image header.
std::array<std::uint8_t, kEraseDataSize> eraseDataOf(const TVL_HEADER &header);

// Each returns what BuildFrame returned (0 after its message, which only a data size over
// the record's limit draws).
int buildEraseFrame(CRemoteCommand &command, const TVL_HEADER &header, Prompter &prompter);
// The block lies in the first `size` bytes of the record's data area already.
int buildWriteFrame(CRemoteCommand &command, std::uint32_t address, std::uint32_t size, Prompter &prompter);
int buildFinishFrame(CRemoteCommand &command, std::uint32_t finishValue, Prompter &prompter);
