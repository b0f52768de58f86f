/*
 * Owns the object tree and steps it in a fixed order each Frame: input, updates, routines, tweens,
 * delayed calls, late updates, render, then the queued destruction. Roots and their children own
 * the objects; components and stepped are plain pointer lists walked by index. Leaving components
 * are nulled there and swept at the end of a frame, so callbacks may add or destroy while a loop
 * runs. Destroy marks and queues, and EndOfFrame hands the queue to DestroyNow, which runs the
 * callbacks and frees. Scene loads asked for in a frame wait until it ends.
 */
#include "engine/scene/Engine.h"
#include "engine/core/Check.h"
#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include <algorithm>

namespace eng {

namespace {
// Both are per thread: current is the top of a stack linked by previousCurrent, and liveEngines
// heads a list of the thread's engines linked by nextLive.
thread_local Engine* current = nullptr;
thread_local Engine* liveEngines = nullptr;
} // namespace

Engine::Engine() {
    previousCurrent = current;
    current = this;
    nextLive = liveEngines;
    liveEngines = this;
    roots.reserve(64);
    components.reserve(1024);
    stepped.reserve(1024);
    pendingDestroy.reserve(64);
    delayed.reserve(32);
}

Engine::~Engine() {
    // OnDestroy during the teardown sees this engine as the current one.
    Engine* const outer = current;
    current = this;
    shuttingDown = true;
    for (auto& s : systems) s.system->BeforeObjectsDestroyed(*this);
    // Objects go before the systems shut down: OnDestroy may still hand resources back.
    while (!roots.empty()) DestroyNow(roots.back().get());
    for (auto& s : systems) s.system->Shutdown(*this);
    routines.StopAll(nullptr);
    delayed.clear();
    systems.clear();
    // An engine that is not the newest goes out of the stack without taking the
    // current engine with it.
    current = outer == this ? previousCurrent : outer;
    // Takes this engine out of the live list and out of any stack link that names it. With A, B
    // and C made in that order, destroying B leaves C falling back to A. After an unlink, *link
    // already holds the next engine, so link must not move on.
    for (Engine** link = &liveEngines; *link;) {
        Engine* e = *link;
        if (e == this) {
            *link = nextLive;
            continue;
        }
        if (e->previousCurrent == this) e->previousCurrent = previousCurrent;
        link = &e->nextLive;
    }
}

Engine& Engine::Current() {
    SB_CHECK(current != nullptr, "Engine::Current() with no engine");
    return *current;
}
bool Engine::HasCurrent() { return current != nullptr; }

void Engine::Frame(float dt, float realDt) {
    Engine* outer = current;
    current = this;
    inFrame = true;
    time.Advance(dt, realDt < 0.0f ? dt : realDt);

    RunStage(FrameStage::Input);
    RunUpdates(false);
    RunStage(FrameStage::Update);
    routines.Step();
    RunStage(FrameStage::Routines);
    RunStage(FrameStage::Tweens);
    RunDelayedCalls();
    RunStage(FrameStage::DelayedCalls);
    RunUpdates(true);
    RunStage(FrameStage::LateUpdate);
    RunStage(FrameStage::Render);
    EndOfFrame();
    RunStage(FrameStage::EndOfFrame);

    inFrame = false;
    if (pendingScene >= 0) {
        int index = pendingScene;
        pendingScene = -1;
        DoSceneLoad(index);
    }
    if (componentsDirty) {
        std::erase(components, nullptr);
        componentsDirty = false;
    }
    if (steppedDirty) {
        std::erase_if(stepped, [](const Component* c) { return !c || (c->noUpdate && c->noLateUpdate); });
        steppedDirty = false;
    }
    current = outer;
}

void Engine::AddSystem(const std::type_info& type, std::unique_ptr<EngineSystem> system) {
    const SystemOrder order = system->StepOrder();
    // upper_bound places a system after those of equal order, so these step in the order they were
    // added.
    auto at = std::upper_bound(systems.begin(), systems.end(), order,
                               [](SystemOrder o, const SystemEntry& e) { return o < e.order; });
    systems.insert(at, SystemEntry{&type, std::move(system), order});
}

void Engine::RunStage(FrameStage stage) {
    // Steps a copy, so a system added during a Step cannot upset the loop; it joins at the next
    // stage.
    stepping.clear();
    for (const SystemEntry& s : systems) stepping.push_back(s.system.get());
    for (EngineSystem* s : stepping) s->Step(stage, *this);
}

void Engine::RunUpdates(bool late) {
    const size_t n = components.size(); // components added this frame start next frame
    if (!late) {
        // Only an enabled component can be due its Start; one enabled from
        // here on (by a Start, say) sets the flag again for the next frame.
        if (startsPending) {
            startsPending = false;
            for (size_t i = 0; i < n; ++i) {
                Component* c = components[i];
                if (c && c->enableState && !c->started && !c->dying) {
                    c->started = true;
                    c->Start();
                }
            }
        }
        // Read after the Starts, so components they created may be in range; those are not started
        // yet and are skipped until the next frame.
        const size_t m = stepped.size();
        for (size_t i = 0; i < m; ++i) {
            Component* c = stepped[i];
            if (c && !c->noUpdate && c->enableState && c->started && !c->dying) c->Update();
        }
    } else {
        const size_t m = stepped.size();
        for (size_t i = 0; i < m; ++i) {
            Component* c = stepped[i];
            if (c && !c->noLateUpdate && c->enableState && c->started && !c->dying) c->LateUpdate();
        }
    }
}

void Engine::AddDelayedCall(Component* owner, std::string_view name, std::function<void()> fn, float seconds) {
    DelayedCall d;
    d.owner.Reset(owner);
    // ownerKey is compared by address and not followed, so cancelling still finds the entry when
    // the owner reference has gone empty.
    d.ownerKey = owner;
    d.name = std::string(name);
    d.fn = std::move(fn);
    d.at = time.time + static_cast<double>(seconds);
    delayed.push_back(std::move(d));
}

void Engine::CancelDelayedCalls(const Component* owner, std::string_view name, bool allNames) {
    // Marks and does not erase, since this may be called from inside RunDelayedCalls, whose
    // indices must hold; that method removes the entries.
    for (auto& d : delayed)
        if (d.ownerKey == owner && (allNames || d.name == name)) d.cancelled = true;
}

bool Engine::HasDelayedCall(const Component* owner, std::string_view name) const {
    for (const auto& d : delayed)
        if (!d.cancelled && d.ownerKey == owner && d.name == name) return true;
    return false;
}

void Engine::RunDelayedCalls() {
    // Calls run in the order added, not by due time: a 2-second call added before a 1-second one
    // goes first when both come due in the same frame. Calls added meanwhile lie past n and wait
    // for the next frame.
    const size_t n = delayed.size();
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        if (delayed[i].cancelled) {
            any = true;
            continue;
        }
        if (time.time < delayed[i].at) continue;
        delayed[i].cancelled = true;
        any = true;
        if (!delayed[i].owner) continue;
        std::function<void()> fn = std::move(delayed[i].fn); // the call may add more calls
        if (fn) fn();
    }
    if (any) std::erase_if(delayed, [](const DelayedCall& d) { return d.cancelled; });
}

int Engine::AddScene(SceneBuilder builder) {
    scenes.push_back(std::move(builder));
    return static_cast<int>(scenes.size()) - 1;
}

void Engine::LoadScene(int index) {
    if (index < 0 || index >= static_cast<int>(scenes.size())) {
        Log::Error("LoadScene: no scene at index " + std::to_string(index));
        return;
    }
    // In a frame the load is put off until the loops over components are done; of several requests
    // the last wins.
    if (inFrame) pendingScene = index;
    else DoSceneLoad(index);
}

void Engine::DoSceneLoad(int index) {
    Engine* outer = current;
    current = this;
    // Walks backwards and checks the range again, since an OnDestroy may remove other roots: if
    // four shrink to two at i = 3, i = 2 is skipped and 1 comes next.
    for (size_t i = roots.size(); i-- > 0;) {
        if (i >= roots.size()) continue;
        GameObject* r = roots[i].get();
        if (!r->survivesLoad) DestroyNow(r);
    }
    ++sceneLoads;
    scenes[static_cast<size_t>(index)](*this);
    current = outer;
}

GameObject* Engine::CreateObject(std::string name, GameObject* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = owned.get();
    if (parent) {
        owned->parent = parent;
        if (parent->children.empty()) parent->children.reserve(GameObject::kFirstRoom);
        parent->children.push_back(std::move(owned));
        if (!parent->ActiveInHierarchy()) {
            // Inherits inactivity; nothing to notify yet.
        }
    } else {
        roots.push_back(std::move(owned));
    }
    return raw;
}

// Ownership passes to the caller, so dropping the result deletes the object; null means it was not
// a root.
std::unique_ptr<GameObject> Engine::DetachRoot(GameObject* root) {
    for (auto it = roots.begin(); it != roots.end(); ++it)
        if (it->get() == root) {
            std::unique_ptr<GameObject> owned = std::move(*it);
            roots.erase(it);
            return owned;
        }
    return nullptr;
}

void Engine::AdoptRoot(std::unique_ptr<GameObject> root) {
    root->parent = nullptr;
    roots.push_back(std::move(root));
}

void Engine::Register(Component* c) {
    components.push_back(c);
    stepped.push_back(c);
    startsPending = true;
}

void Engine::Unregister(Component* c) {
    auto it = std::find(components.begin(), components.end(), c);
    if (it != components.end()) {
        *it = nullptr;
        componentsDirty = true;
    }
    if (auto s = std::find(stepped.begin(), stepped.end(), c); s != stepped.end()) {
        *s = nullptr;
        steppedDirty = true;
    }
}

size_t Engine::ComponentCount() const {
    size_t n = 0;
    for (const Component* c : components) n += (c && !c->dying) ? 1 : 0;
    return n;
}

void Engine::Destroy(GameObject* object) {
    if (!object || object->destroying) return;
    // Children of a doomed object read as doomed too, so searches skip them.
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->destroying = true;
        for (auto& ch : g->children) stack.push_back(ch.get());
    }
    // Just the top is queued, as freeing it frees its children; unlike for a component, OnDisable
    // waits until EndOfFrame too.
    pendingDestroy.emplace_back(object);
}

void Engine::Destroy(Component* component) {
    if (!component || component->dying) return;
    // Set first, so a Destroy from OnDisable returns at once and the component is queued once.
    component->dying = true;
    if (component->enableState) {
        component->enableState = false;
        component->OnDisable();
    }
    pendingDestroy.emplace_back(component);
}

void Engine::DestroyImmediate(GameObject* object) {
    if (object) DestroyNow(object);
}

void Engine::DestroyImmediate(Component* component) {
    if (component) DestroyNow(component);
}

void Engine::EndOfFrame() {
    // OnDestroy may destroy more; keep going until the list stays empty.
    while (!pendingDestroy.empty()) {
        // Swapped out because callbacks push onto pendingDestroy while this batch is walked. A Ref
        // whose object an earlier entry destroyed gives null.
        std::vector<Ref<Object>> batch;
        batch.swap(pendingDestroy);
        for (Ref<Object>& r : batch) {
            Object* o = r.Get();
            if (!o) continue;
            if (auto* g = dynamic_cast<GameObject*>(o)) DestroyNow(g);
            else if (auto* c = dynamic_cast<Component*>(o)) DestroyNow(c);
        }
    }
}

void Engine::DestroyNow(Component* c) {
    // Kept by value because OnDestroy may destroy c itself; Resolve then tells without touching c.
    const uint32_t slot = c->Slot(), gen = c->Generation();
    c->dying = true;
    if (c->enableState) {
        c->enableState = false;
        c->OnDisable();
    }
    if (c->awoken) c->OnDestroy();
    if (!Object::Resolve(slot, gen)) return;
    // After OnDestroy, so that delayed calls it adds are dropped as well.
    routines.StopAll(c);
    CancelDelayedCalls(c, {}, true);
    Unregister(c);
    auto& list = c->owner->components;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
            list.erase(it);
            break;
        }
}

// Destroys a whole subtree in passes: OnDisable, then OnDestroy, then unhooking from the engine,
// so callbacks can still reach the rest of the tree. Parents come before children and later
// siblings before earlier ones: a root with children A and B goes root, B, A. Components are held
// as Refs because a callback may destroy some of them.
void Engine::DestroyNow(GameObject* object) {
    const uint32_t slot = object->Slot(), gen = object->Generation();
    std::vector<Component*> all;
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->destroying = true;
        for (auto& c : g->components) all.push_back(c.get());
        for (auto& ch : g->children) stack.push_back(ch.get());
    }
    std::vector<Ref<Component>> refs(all.begin(), all.end());
    for (Ref<Component>& r : refs)
        if (Component* c = r.Get(); c && c->enableState) {
            c->enableState = false;
            c->OnDisable();
        }
    for (Ref<Component>& r : refs)
        if (Component* c = r.Get(); c && !c->dying) {
            c->dying = true;
            if (c->awoken) c->OnDestroy();
        }
    for (Ref<Component>& r : refs)
        if (Component* c = r.Get()) {
            c->dying = true;
            routines.StopAll(c);
            CancelDelayedCalls(c, {}, true);
            Unregister(c);
        }
    if (!Object::Resolve(slot, gen)) return;
    // Taken out of its owner's list before it is deleted, so destructors run with that list
    // already settled.
    std::unique_ptr<GameObject> owned = object->parent ? object->parent->DetachChild(object) : DetachRoot(object);
    owned.reset();
}

void Engine::NotifyPause(bool isPaused) {
    paused = isPaused;
    const size_t n = components.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components[i];
        // Tests awoken, not enableState, so disabled components hear of it too; those created by a
        // handler do not.
        if (c && c->awoken && !c->dying) c->OnApplicationPause(isPaused);
    }
}

void Engine::NotifyQuit() {
    quitRequested = true;
    const size_t n = components.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components[i];
        if (c && c->awoken && !c->dying) c->OnApplicationQuit();
    }
}

} // namespace eng
