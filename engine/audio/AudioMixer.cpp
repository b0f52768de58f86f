/*
 * Owns the group tree and the named volume parameters, and converts between decibels and linear
 * gain. Create has to come first, because it puts the master at groups[0], where Master and
 * AddGroup expect it. Groups are only ever appended and each has its own allocation, so the raw
 * parent and parameter pointers stay valid while the mixer lives. SetFloat and its companions find
 * a group by parameter name and act on its volume.
 */
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include <algorithm>
#include <cmath>

namespace eng {

float AudioMixer::ClampDecibels(float db) {
    // std::clamp would hand NaN straight back, since its comparisons with NaN are false.
    if (std::isnan(db)) return kSilenceDb;
    return std::clamp(db, kSilenceDb, kMaxDb);
}

float AudioMixer::DecibelsToLinear(float db) {
    db = ClampDecibels(db);
    // The floor gives an exact 0, not the 0.0001 the formula yields at -80, so a silent group
    // makes the renderer's zero-gain test succeed. Above it, -20 dB gives 0.1 and +20 dB gives 10.
    if (db <= kSilenceDb) return 0.0f;
    return std::pow(10.0f, db / 20.0f);
}

float AudioMixer::LinearToDecibels(float gain) {
    // Written as a negated comparison so that NaN also ends up as silence.
    if (!(gain > 0.0f)) return kSilenceDb;
    return ClampDecibels(20.0f * std::log10(gain));
}

AudioMixer::AudioMixer(std::string n) : name(std::move(n)) {}

std::shared_ptr<AudioMixer> AudioMixer::Create(std::string name, float masterDb) {
    auto mixer = std::make_shared<AudioMixer>(std::move(name));
    // The null parent is what ends the walk in AudioMixerGroup::EffectiveGain.
    mixer->groups.push_back(std::make_unique<AudioMixerGroup>(*mixer, "Master", "Master", nullptr, masterDb));
    return mixer;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::Share(AudioMixerGroup* g) {
    // The aliasing constructor shares the mixer's reference count while pointing at g.
    // shared_from_this throws if no shared_ptr owns the mixer, so one made on the stack cannot
    // hand out groups.
    return std::shared_ptr<AudioMixerGroup>(shared_from_this(), g);
}

std::shared_ptr<AudioMixerGroup> AudioMixer::Master() { return Share(groups.front().get()); }

std::shared_ptr<AudioMixerGroup> AudioMixer::AddGroup(std::string_view groupName,
                                                      const std::shared_ptr<AudioMixerGroup>& parent, float volumeDb) {
    AudioMixerGroup* p = parent ? parent.get() : groups.front().get();
    // A '/' in a name would look like another level in the path. Sibling names are not compared,
    // so duplicates are accepted and FindMatchingGroups returns them all.
    if (&p->Mixer() != this || groupName.empty() || groupName.find('/') != std::string_view::npos) {
        Log::Error("AudioMixer '" + name + "': cannot add group '" + std::string(groupName) + "'");
        return nullptr;
    }
    std::string path = p->Path() + "/" + std::string(groupName);
    groups.push_back(std::make_unique<AudioMixerGroup>(*this, std::string(groupName), std::move(path), p, volumeDb));
    return Share(groups.back().get());
}

std::vector<std::shared_ptr<AudioMixerGroup>> AudioMixer::FindMatchingGroups(std::string_view subPath) {
    std::vector<std::shared_ptr<AudioMixerGroup>> found;
    for (const auto& g : groups) {
        const std::string& path = g->Path();
        const bool whole = path == subPath;
        // The match must begin at a path separator: for "Music" in "Master/Music" the character at
        // 12 - 5 - 1 = 6 is '/', whereas "Master/BgMusic" has 'g' before the match. An empty
        // subPath is excluded because every path ends with it.
        const bool tail = !subPath.empty() && path.size() > subPath.size() &&
                          path.compare(path.size() - subPath.size(), subPath.size(), subPath) == 0 &&
                          path[path.size() - subPath.size() - 1] == '/';
        if (whole || tail) found.push_back(Share(g.get()));
    }
    return found;
}

AudioMixerGroup* AudioMixer::FindParameter(std::string_view parameter) const {
    for (const Exposed& e : exposed)
        if (e.name == parameter) return e.group;
    return nullptr;
}

bool AudioMixer::ExposeVolume(std::string parameter, const std::shared_ptr<AudioMixerGroup>& group) {
    // Parameter names must be unique, as FindParameter returns the first match. One group may be
    // exposed under several names.
    if (!group || &group->Mixer() != this || parameter.empty() || FindParameter(parameter)) {
        Log::Error("AudioMixer '" + name + "': cannot expose '" + parameter + "'");
        return false;
    }
    exposed.push_back({std::move(parameter), group.get()});
    return true;
}

bool AudioMixer::SetFloat(std::string_view parameter, float db) {
    AudioMixerGroup* g = FindParameter(parameter);
    if (!g) {
        Log::Warning("AudioMixer '" + name + "': no exposed parameter '" + std::string(parameter) + "'");
        return false;
    }
    // The group clamps the value, so setting 30 makes GetFloat return 20.
    g->SetVolumeDecibels(db);
    return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& db) const {
    const AudioMixerGroup* g = FindParameter(parameter);
    // db is left untouched when the name is unknown.
    if (!g) return false;
    db = g->VolumeDecibels();
    return true;
}

bool AudioMixer::ClearFloat(std::string_view parameter) {
    AudioMixerGroup* g = FindParameter(parameter);
    if (!g) return false;
    g->SetVolumeDecibels(g->AuthoredVolumeDecibels());
    return true;
}

} // namespace eng
