#include "engine/audio/AudioClip.h"
#include "presentation/GameSounds.h"
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// FNV-1a over the samples' bits.
uint64_t Fingerprint(const eng::AudioClip& clip) {
    uint64_t h = 1469598103934665603ull;
    const size_t n = clip.Samples() * static_cast<size_t>(clip.Channels());
    for (size_t i = 0; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, clip.Data() + i, sizeof bits);
        for (int b = 0; b < 4; ++b) h = (h ^ ((bits >> (8 * b)) & 0xFF)) * 1099511628211ull;
    }
    return h;
}

// The music is made a step at a time at start-up; it must be the very music
// made in one go before (the fingerprint of those samples), whichever way it is made.
TEST(GameSounds, TheMusicMadeStepByStepIsTheMusicMadeInOneGo) {
    constexpr uint64_t kMusic = 0x487822b4548b4147ull;
    const auto whole = GameSounds::MakeMusic();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->Samples(), 4u * 8u * 16000u);
    EXPECT_EQ(whole->Channels(), 2);
    EXPECT_EQ(Fingerprint(*whole), kMusic);

    GameSounds::MusicSteps steps;
    int count = 1;
    EXPECT_FALSE(steps.Take()) << "nothing before the last step";
    while (!steps.Step()) ++count;
    EXPECT_EQ(count, GameSounds::MusicSteps::StepCount());
    EXPECT_TRUE(steps.Step()) << "stays done";
    const auto stepped = steps.Take();
    ASSERT_TRUE(stepped);
    EXPECT_EQ(Fingerprint(*stepped), kMusic);
    EXPECT_FALSE(GameSounds::Create(false).music);
}

// The sounds first needed at the first stroke start silent, of their final
// shape, and are filled with exactly the samples made in one go.
TEST(GameSounds, SoundsFilledLaterAreTheSoundsMadeAtOnce) {
    const GameSounds now = GameSounds::Create(false, false);
    const GameSounds later = GameSounds::Create(false, true);
    const std::shared_ptr<eng::AudioClip> GameSounds::*clips[] = {&GameSounds::lineDraw, &GameSounds::colorRub,
                                                                  &GameSounds::win};
    static_assert(std::size(clips) == GameSounds::kLaterCount);
    for (int i = 0; i < GameSounds::kLaterCount; ++i) {
        const eng::AudioClip& want = *(now.*clips[i]);
        const eng::AudioClip& got = *(later.*clips[i]);
        SCOPED_TRACE(want.Name());
        EXPECT_EQ(got.Name(), want.Name());
        ASSERT_EQ(got.Samples(), want.Samples());
        ASSERT_EQ(got.Channels(), want.Channels());
        EXPECT_EQ(got.Frequency(), want.Frequency());
        const size_t n = got.Samples() * static_cast<size_t>(got.Channels());
        EXPECT_TRUE(std::all_of(got.Data(), got.Data() + n, [](float v) { return v == 0.0f; }));
        EXPECT_TRUE(later.FillLater(i));
        EXPECT_EQ(std::memcmp(got.Data(), want.Data(), n * sizeof(float)), 0);
    }
    EXPECT_FALSE(later.FillLater(GameSounds::kLaterCount));
    EXPECT_EQ(Fingerprint(*later.pop), Fingerprint(*now.pop));
}

} // namespace
