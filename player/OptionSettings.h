#pragma once

// The three player options, held as static flags and stored as integers
// (1 on, 0 off) under "music", "sound" and "vibrate". A missing entry reads as
// on. Main thread only.
class OptionSettings {
public:
    static inline bool soundEnabled = true;
    static inline bool musicEnabled = true;
    static inline bool vibrateEnabled = true;

    static constexpr const char* kMusicKey = "music";
    static constexpr const char* kSoundKey = "sound";
    static constexpr const char* kVibrateKey = "vibrate";

    // Reads the stored flags on the first call only; a flag is on exactly
    // when its stored integer is 1.
    static void Initialize();
    // Writes the flags; flushing the store is the caller's business.
    static void Save();

    // Forgets the first read, back to all on (tests, a fresh store).
    static void Reset();

private:
    static inline bool initialized = false;
};
