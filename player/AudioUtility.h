#pragma once
#include "player/AudioGroup.h"

namespace eng {
class AudioSource;
}

class AudioUtility {
public:
    // Routes sfx to the shared AudioMaster's group; heard from its next Play.
    static void SetAudioGroup(eng::AudioSource& sfx, AudioGroup group);
};
