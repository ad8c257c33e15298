/*
 * Maps mode ids to reading types and group names for the remote side. The download path uses its
 * own switch table. The receive-side type and group lookups defer to CModeNames, except for the
 * two teach-variant ids, which they treat as unknown. Each failed type lookup shows a prompt with
 * the id formatted as an int, then returns -1 to the caller.
 */
#include "vdtr/remote_mode_names.h"

#include "common/prompter.h"
#include "common/text.h"
#include "readings/mode_names.h"
#include "vdtr/messages.h"

namespace {

constexpr const char *kUnexpectedGroup = "Unexpected";

// These are the two ids that are kept away from the CModeNames lookups below.
bool isTeachVariant(std::int32_t modeId)
{
    return modeId == TEACH_VARIANT_MODE1 || modeId == TEACH_VARIANT_MODE2;
}

} // namespace

// A negative result is the only failure signal. For example, mode 33 gives TEACH, while 28, 29 and
// 0 fall to the default and give -1.
std::int32_t DownloadReadingTypeOf(std::int32_t modeId)
{
    switch (modeId) {
    case 1: case 2: case 3:
        return PAINT;
    case 6: case 22: case 23: case 27: case 35: case 36: case 37: case 38:
        return SOIL;
    case 5: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 25: case 26:
    case 34:
        return ALLOY;
    case 7: case 8: case 9: case 10: case 11: case 12:
        return FILTER;
    case 4: case 24: case 33: case 43:
        return TEACH;
    case 30:
        return SHUTTER_CAL_TYPE;
    case 31: case 32:
        return PLASTIC;
    case 39:
        return USER1;
    case 40:
        return USER2;
    case 41:
        return USER3;
    case 42:
        return USER4;
    default:
        return -1;
    }
}

std::int32_t GetDownloadReadingType(std::int32_t modeId, Prompter &prompter)
{
    const std::int32_t type = DownloadReadingTypeOf(modeId);
    // The prompt is shown on every failed call, not only the first; the -1 is still returned to
    // the caller.
    if (type < 0)
        prompter.show(PromptIcon::None, formatText(msg::kUnknownTypeDownload, static_cast<int>(modeId)));
    return type;
}

std::int32_t GetRemoteReadingType(std::int32_t modeId, Prompter &prompter)
{
    // A teach variant short-circuits to -1 without consulting CModeNames, so it also produces the
    // prompt.
    const std::int32_t type = isTeachVariant(modeId) ? -1 : CModeNames::LookupReadingType(modeId);
    if (type < 0)
        prompter.show(PromptIcon::None, formatText(msg::kUnknownTypeRx, static_cast<int>(modeId)));
    return type;
}

std::string RemoteGroupName(std::int32_t modeId)
{
    // Teach variants get the fixed "Unexpected" name; every other id gets whatever CModeNames
    // returns.
    return isTeachVariant(modeId) ? kUnexpectedGroup : CModeNames::GetModeGroupName(modeId);
}
