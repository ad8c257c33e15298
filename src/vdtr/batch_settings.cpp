/*
 * Reads and writes the three batch values as integers in the profile's "Batch Reading" section.
 * Missing keys load as 0, and each loaded value is clamped into its range.
 */
#include "vdtr/batch_settings.h"

#include "common/profile.h"

#include <algorithm>

namespace {

constexpr const char *kSection = "Batch Reading";
constexpr const char *kReadings = "RxCount";
constexpr const char *kDuration = "RxDuration";
constexpr const char *kDelay = "BatchDelay";

} // namespace

BatchSettings LoadBatchSettings(const Profile &profile)
{
    BatchSettings settings;
    // Example: a stored RxCount of 70000 loads as 65535, and -5 loads as 0.
    settings.readings = std::clamp(profile.getInt(kSection, kReadings, 0), 0, BatchSettings::kMaxReadings);
    settings.duration = std::clamp(profile.getInt(kSection, kDuration, 0), 0, BatchSettings::kMaxDuration);
    settings.delay = std::clamp(profile.getInt(kSection, kDelay, 0), 0, BatchSettings::kMaxDelay);
    return settings;
}

void SaveBatchSettings(Profile &profile, const BatchSettings &settings)
{
    // Values are written as given, with no clamping on the way out.
    profile.setInt(kSection, kReadings, settings.readings);
    profile.setInt(kSection, kDuration, settings.duration);
    profile.setInt(kSection, kDelay, settings.delay);
}
