#pragma once
// The "Batch Readings" values, kept in the profile under "Batch Reading".

class Profile;

struct BatchSettings {
    int readings = 0;   // "RxCount", 0..65535
    int duration = 0;   // "RxDuration", 0..3600
    int delay = 0;      // "BatchDelay", 0..100 (not shown, but kept and sent)

    static constexpr int kMaxReadings = 65535;
    static constexpr int kMaxDuration = 3600;
    static constexpr int kMaxDelay = 100;
};

// Values outside their ranges come back clamped into them.
BatchSettings LoadBatchSettings(const Profile &profile);
void SaveBatchSettings(Profile &profile, const BatchSettings &settings);
