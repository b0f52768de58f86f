#pragma once
#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Ref.h"
#include "services/TypeNameUtility.h"
#include <string>

// Base of components that exist once per application; T is the deriving class
// (class AdManager : public SingletonComponent<AdManager>). Main thread only.
//
// A derived Awake calls SingletonComponent<T>::Awake() first. When that step
// finds this component to be a duplicate, its object is already destroyed on
// return: the derived Awake may then only do static work, and should check
// WasRemovedAsDuplicate() before touching any member.
template <class T>
class SingletonComponent : public eng::Component {
public:
    // Keeps the instance's scene object across scene loads.
    bool dontDestroyOnLoad = true;

    // The registered instance; finds one in the loaded scenes or creates an
    // object named TypeName() carrying a new T. Null only without an engine.
    static T* Instance() {
        if (T* t = instance.Get()) return t;
        if (!eng::Engine::HasCurrent()) {
            eng::Log::Error("Singleton " + T::TypeName() + ": no engine to create it in");
            return nullptr;
        }
        eng::Engine& engine = eng::Engine::Current();
        T* found = engine.FindObjectOfType<T>();
        if (!found) {
            eng::GameObject* object = engine.CreateObject(T::TypeName());
            found = object->AddComponent<T>();
            if (!found) return nullptr;
        }
        instance.Reset(found);
        if (found->dontDestroyOnLoad) found->gameObject().DontDestroyOnLoad();
        return found;
    }

    // An instance is registered and its object still alive. Creates nothing.
    static bool IsInstanceExisting() { return static_cast<bool>(instance); }

    // The name given to a created instance's object. A deriving class may
    // declare its own static TypeName() to choose another.
    static std::string TypeName() { return TypeNameUtility::Clean(typeid(T)); }

    // True when the latest creation step of a T removed its own object.
    static bool WasRemovedAsDuplicate() { return removedDuplicate; }

    void Awake() override {
        T* self = static_cast<T*>(this);
        if (T* existing = instance.Get()) {
            removedDuplicate = existing != self;
            if (!removedDuplicate) return;
            eng::Log::Warning("Duplicate Singleton: Destroy " + gameObject().name);
            GetEngine().DestroyImmediate(&gameObject());
            return;
        }
        removedDuplicate = false;
        instance.Reset(self);
        if (dontDestroyOnLoad) gameObject().DontDestroyOnLoad();
    }

protected:
    static inline eng::Ref<T> instance;

private:
    static inline bool removedDuplicate = false;
};
