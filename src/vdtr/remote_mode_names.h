#pragma once
// The remote control's own tables of reading types and group names by mode id. The
// download files a reading under the type of its own map, which differs from VDT's in a
// few modes (33 is a teach reading here; 28 and 29 are not listed); the CSV copy uses the
// remote control's copy of VDT's vocabulary, which has no teach variants 1000 and 1001.

#include <cstdint>
#include <string>

class Prompter;

// The download's reading type of a mode id; -1 for a mode it does not list (0, 28, 29,
// 44 and above).
std::int32_t DownloadReadingTypeOf(std::int32_t modeId);
// The same, showing "[VDT]\nUnknown type recieved = %d" for an unlisted mode, every time.
std::int32_t GetDownloadReadingType(std::int32_t modeId, Prompter &prompter);

// VDT's reading type of a mode id, without the teach variants; an unlisted mode shows
// "[Rx]\nUnknown type recieved = %d" and gives -1.
std::int32_t GetRemoteReadingType(std::int32_t modeId, Prompter &prompter);
// VDT's group name of a mode id ("ALLOY", "USER1"...), without the teach variants;
// "Unexpected" for any other id.
std::string RemoteGroupName(std::int32_t modeId);
