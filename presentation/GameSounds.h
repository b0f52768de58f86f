#pragma once
#include <memory>

namespace eng {
class AudioClip;
}

// The game's sounds, synthesised in code when the scene is built: the same
// samples on every run and platform, 48 kHz. The loops (music, lineDraw,
// colorRub) are seamless, so sources play them with loop set.
class GameSounds {
public:
    static constexpr int kSampleRate = 48000;

    std::shared_ptr<eng::AudioClip> music;       // gentle chord arpeggio, stereo, 4 bars
    std::shared_ptr<eng::AudioClip> pop;         // an outline is complete
    std::shared_ptr<eng::AudioClip> lineDraw;    // pencil scratching while it traces
    std::shared_ptr<eng::AudioClip> colorRub;    // soft rubbing while an area is coloured
    std::shared_ptr<eng::AudioClip> win;         // bright rising arpeggio, stereo
    std::shared_ptr<eng::AudioClip> buttonClick; // short soft tick

    // Without music, music is left empty (made by MusicSteps instead). With
    // laterSilent, lineDraw, colorRub and win are silent clips of their final
    // shape, not needed before the first stroke: FillLater(i) for i below
    // kLaterCount fills each with its own samples.
    static GameSounds Create(bool withMusic = true, bool laterSilent = false);
    static constexpr int kLaterCount = 3;
    // Copies the clip's samples in (lineDraw, colorRub, win); false when the
    // index or a shape does not fit.
    bool FillLater(int index) const;

    // The music made a piece at a time (a note or the pad of one bar per
    // step, then the finish), so that start-up need not wait for all of it:
    // Step() until it gives true, then Take(). The same samples as MakeMusic().
    class MusicSteps {
    public:
        MusicSteps();
        ~MusicSteps();
        bool Step();
        bool Done() const;
        std::shared_ptr<eng::AudioClip> Take();
        static int StepCount();

    private:
        struct State;
        std::unique_ptr<State> state;
    };

    static std::shared_ptr<eng::AudioClip> MakeMusic();
    static std::shared_ptr<eng::AudioClip> MakePop();
    static std::shared_ptr<eng::AudioClip> MakeLineDraw();
    static std::shared_ptr<eng::AudioClip> MakeColorRub();
    static std::shared_ptr<eng::AudioClip> MakeWin();
    static std::shared_ptr<eng::AudioClip> MakeButtonClick();
};
