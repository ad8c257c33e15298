/*
 * Sets a CRemoteCommand's fields for the erase, write and finish R_REPROGRAM frames and has
 * BuildFrame turn them into bytes. The erase frame's 16 data bytes are derived from the image
 * header by eraseDataOf. A write frame expects its block to be in the data area already.
 */
#include "vdtp/firmware_frames.h"

#include "link/remote_command.h"

#include <algorithm>

std::array<std::uint8_t, kEraseDataSize> eraseDataOf(const TVL_HEADER &header)
{
    std::array<std::uint8_t, kEraseDataSize> data{};
    // The tag is reversed into bytes 0 to 3, so "TIXV" becomes 'V','X','I','T'; the header's four
    // field bytes follow unchanged.
    std::reverse_copy(header.tag.begin(), header.tag.end(), data.begin());
    std::copy(header.field.begin(), header.field.end(), data.begin() + 4);
    // Start goes into bytes 8 to 11 and end into bytes 12 to 15, low byte first: a start of
    // 0x00010000 is stored as 00 00 01 00.
    for (int i = 0; i < 4; ++i) {
        data[std::size_t(8 + i)] = static_cast<std::uint8_t>(header.start >> (8 * i));
        data[std::size_t(12 + i)] = static_cast<std::uint8_t>(header.end >> (8 * i));
    }
    return data;
}

int buildEraseFrame(CRemoteCommand &command, const TVL_HEADER &header, Prompter &prompter)
{
    const auto data = eraseDataOf(header);
    // The data is copied in before BuildFrame, so the built frame carries it.
    std::copy(data.begin(), data.end(), command.dataArea().begin());
    command.m_cCommand = R_REPROGRAM;
    command.m_cSubCommand = R_REPROGRAM_ERASE;
    command.m_nAddress = 0;
    command.m_nDataSize = kEraseDataSize;
    return command.BuildFrame(prompter);
}

int buildWriteFrame(CRemoteCommand &command, std::uint32_t address, std::uint32_t size, Prompter &prompter)
{
    command.m_cCommand = R_REPROGRAM;
    command.m_cSubCommand = R_REPROGRAM_WRITE;
    command.m_nAddress = address;
    command.m_nDataSize = size;
    return command.BuildFrame(prompter);
}

int buildFinishFrame(CRemoteCommand &command, std::uint32_t finishValue, Prompter &prompter)
{
    command.m_cCommand = R_REPROGRAM;
    command.m_cSubCommand = R_REPROGRAM_FINISH;
    command.m_nAddress = finishValue;
    command.m_nDataSize = 0;
    return command.BuildFrame(prompter);
}
