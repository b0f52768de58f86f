#pragma once
#include "engine/scene/Component.h"

// Ties the options and the player record to the application's life: loads
// both and applies the volumes when the scene starts, saves both when the
// application is paused or quits. One per process; a second removes itself.
class SerializeEventHandler : public eng::Component {
public:
    bool dontDestroyOnLoad = false;

    SerializeEventHandler() = default;
    explicit SerializeEventHandler(bool survivesSceneLoads) : dontDestroyOnLoad(survivesSceneLoads) {}

    void Awake() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    // Options, then the player record, then the flush to disk.
    void SaveData() { SaveProgress(); }
    // The same, for the moments that must not wait for a pause or quit (a
    // win, a level start). The options are read first if nobody has yet, so
    // their defaults never replace stored values.
    static void SaveProgress();
};
