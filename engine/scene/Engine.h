#pragma once
#include "engine/core/Time.h"
#include "engine/scene/EngineSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RoutineScheduler.h"
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace eng {

class Component;

// The engine: owns the scene roots, the clock, the routine scheduler and the
// frame systems, and runs one frame at a time through Frame(dt) in this order:
// input, Start/Update, routines, tweens, delayed calls, LateUpdate, rendering,
// end-of-frame destruction (and any scene load asked for during the frame).
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine on this thread; the most recently constructed live one.
    static Engine& Current();
    static bool HasCurrent();

    Time time;

    // realDt < 0 means real time advances by dt (fixed-step runs).
    void Frame(float dt, float realDt = -1.0f);

    // --- scenes ---
    using SceneBuilder = std::function<void(Engine&)>;
    int AddScene(SceneBuilder builder);
    // Loads the scene at the end of the current frame (now, between frames):
    // every root not marked to survive is destroyed, then the builder runs.
    void LoadScene(int index);
    void ReloadFirstScene() { LoadScene(0); }
    int SceneLoadCount() const { return sceneLoads; }

    // --- objects ---
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    size_t RootCount() const { return roots.size(); }
    GameObject* GetRoot(size_t i) const { return roots[i].get(); }
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    void DestroyImmediate(GameObject* object);
    void DestroyImmediate(Component* component);

    template <class T>
    T* FindObjectOfType() const {
        for (const auto& r : roots)
            if (!r->IsDestroying())
                if (T* t = r->GetComponentInChildren<T>(false)) return t;
        return nullptr;
    }
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out) const {
        for (const auto& r : roots)
            if (!r->IsDestroying()) r->GetComponentsInChildren<T>(out, false);
    }

    // --- notices from the platform ---
    void NotifyPause(bool paused);
    void NotifyQuit();
    bool IsPaused() const { return paused; }
    bool QuitRequested() const { return quitRequested; }
    void RequestQuit() { quitRequested = true; }

    // --- routines and delayed calls ---
    RoutineScheduler& Routines() { return routines; }
    void AddDelayedCall(Component* owner, std::string_view name, std::function<void()> fn, float seconds);
    void CancelDelayedCalls(const Component* owner, std::string_view name, bool allNames);
    bool HasDelayedCall(const Component* owner, std::string_view name) const;

    // --- systems ---
    template <class T>
    T& GetSystem() {
        if (T* found = FindSystem<T>()) return *found;
        auto owned = std::make_unique<T>(*this);
        T& ref = *owned;
        AddSystem(typeid(T), std::move(owned));
        return ref;
    }
    template <class T>
    T* FindSystem() {
        // A type's typeid is normally one object, so its address settles a
        // match; comparing two different types' names costs a string compare.
        const std::type_info& type = typeid(T);
        for (auto& s : systems)
            if (s.type == &type) return static_cast<T*>(s.system.get());
        for (auto& s : systems)
            if (*s.type == type) return static_cast<T*>(s.system.get());
        return nullptr;
    }

    // Number of components the engine steps (live and not dying).
    size_t ComponentCount() const;

private:
    friend class GameObject;
    friend class Component;

    struct SystemEntry {
        const std::type_info* type;
        std::unique_ptr<EngineSystem> system;
        SystemOrder order = SystemOrder::Default;
    };
    struct DelayedCall {
        Ref<Component> owner;
        const Component* ownerKey = nullptr;
        std::string name;
        std::function<void()> fn;
        double at = 0.0;
        bool cancelled = false;
    };

    void AddSystem(const std::type_info& type, std::unique_ptr<EngineSystem> system);
    void RunStage(FrameStage stage);
    void RunUpdates(bool late);
    void RunDelayedCalls();
    void EndOfFrame();
    void DoSceneLoad(int index);

    // Component bookkeeping used by GameObject/Component.
    void Register(Component* c);
    void Unregister(Component* c);
    void ScheduleDestroy(Object* o);
    std::unique_ptr<GameObject> DetachRoot(GameObject* root);
    void AdoptRoot(std::unique_ptr<GameObject> root);
    void DestroyNow(GameObject* object);
    void DestroyNow(Component* component);

    std::vector<std::unique_ptr<GameObject>> roots;
    std::vector<Component*> components; // creation order; nullptr gaps compacted between frames
    // Those of them whose Update or LateUpdate may do something, in the same
    // order; compacted between frames when steppedDirty.
    std::vector<Component*> stepped;
    std::vector<Ref<Object>> pendingDestroy;
    std::vector<DelayedCall> delayed;
    std::vector<SceneBuilder> scenes;
    std::vector<SystemEntry> systems;    // in step order
    std::vector<EngineSystem*> stepping; // the systems a stage steps (one made during it joins the next)
    RoutineScheduler routines{time};
    Engine* previousCurrent = nullptr;
    Engine* nextLive = nullptr; // this thread's live engines, newest first
    int pendingScene = -1;
    int sceneLoads = 0;
    bool paused = false;
    bool quitRequested = false;
    bool inFrame = false;
    bool componentsDirty = false;
    bool shuttingDown = false;
    bool startsPending = true; // a component was enabled since the last Start pass
    bool steppedDirty = false;
};

} // namespace eng
