/*
 * Checks the life of a SingletonComponent inside a real engine: creation on first request, removal
 * of duplicates, survival of scene loads, and lookup of a component that never registered itself.
 * ServiceProbe counts its callbacks in a file-wide record that the fixture zeroes, and the counts
 * tell what ran for the kept instance and what ran for a removed copy. The other probe classes
 * each vary one point of the base behaviour. The last two tests use no fixture, since one of them
 * needs an engine to be absent and the other only cleans type names.
 */
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "services/SingletonComponent.h"
#include <gtest/gtest.h>
#include <vector>

using eng::Engine;
using eng::GameObject;
using eng::LogCapture;

namespace {

// Kept outside the probe because a removed duplicate takes its own fields with it, while its
// callbacks still have to be counted.
struct Steps {
    int awakes = 0, ownWork = 0, starts = 0, updates = 0;
};
Steps steps;

class ServiceProbe : public SingletonComponent<ServiceProbe> {
public:
    int value = 0;
    // The base step may destroy this very object, so the code after it touches only static data
    // until the duplicate check has passed.
    void Awake() override {
        ++steps.awakes;
        SingletonComponent::Awake();
        ++steps.ownWork; // static work only: a duplicate is already gone here
        // The check is static and can be asked after the object is gone. Writing value without it
        // would write into a destroyed component.
        if (WasRemovedAsDuplicate()) return;
        value = 42;
    }
    void Start() override { ++steps.starts; }
    void Update() override { ++steps.updates; }
};

class SceneBound : public SingletonComponent<SceneBound> {
public:
    // Set in the constructor so that the value is in place before Awake runs.
    SceneBound() { dontDestroyOnLoad = false; }
};

// Its static TypeName hides the one inherited from the base, and the created object takes its name
// from it.
class Renamed : public SingletonComponent<Renamed> {
public:
    static std::string TypeName() { return "CustomName"; }
};

// A subclass that forgot the base creation step: Instance must still find it.
class Unregistered : public SingletonComponent<Unregistered> {
public:
    void Awake() override {}
};

namespace inner {
// Sits two scopes deep, in the unnamed namespace and in inner, so cleaning its name has to remove
// both.
struct Nested {};
} // namespace inner

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override { steps = {}; }
    template <class T>
    size_t CountOf() {
        // Asks the engine for the components it holds, not the singleton for its registration, so
        // a second copy would show up here.
        std::vector<T*> all;
        engine.FindObjectsOfType<T>(all);
        return all.size();
    }
    // Static calls such as ServiceProbe::Instance and GameObject::Create work on this engine, and
    // each test gets a new one.
    Engine engine;
};

TEST_F(SingletonTest, InstanceCreatesOneNamedObjectThatSurvivesSceneLoads) {
    engine.AddScene([](Engine& e) { e.CreateObject("Level"); });
    engine.ReloadFirstScene();
    EXPECT_FALSE(ServiceProbe::IsInstanceExisting());
    ServiceProbe* a = ServiceProbe::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->gameObject().name, "ServiceProbe");
    EXPECT_EQ(a->gameObject().ComponentCount(), 1u);
    // The value 42 is set in Awake, so creation has run in full by the time Instance returns.
    EXPECT_EQ(a->value, 42);
    EXPECT_EQ(ServiceProbe::Instance(), a);
    EXPECT_EQ(steps.awakes, 1);
    for (int load = 0; load < 3; ++load) {
        engine.Frame(0.016f);
        engine.ReloadFirstScene();
    }
    EXPECT_TRUE(ServiceProbe::IsInstanceExisting());
    EXPECT_EQ(ServiceProbe::Instance(), a);
    EXPECT_EQ(CountOf<ServiceProbe>(), 1u);
    EXPECT_EQ(engine.RootCount(), 2u) << "the service and the fresh Level";
}

TEST_F(SingletonTest, DuplicateInAReloadedSceneIsRemovedAndLogged) {
    engine.AddScene([](Engine& e) {
        GameObject* go = e.CreateObject("Services");
        go->AddComponent<ServiceProbe>();
    });
    // The scene function runs again on each load. The first load places the instance; it survives
    // the second, which then adds another Services object beside it.
    engine.ReloadFirstScene();
    ServiceProbe* first = ServiceProbe::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name, "Services") << "the placed one is used, none created";
    engine.Frame(0.016f);
    EXPECT_EQ(steps.updates, 1);

    LogCapture log;
    engine.ReloadFirstScene();
    EXPECT_EQ(log.Count("Duplicate Singleton: Destroy Services"), 1);
    EXPECT_TRUE(ServiceProbe::WasRemovedAsDuplicate());
    EXPECT_EQ(ServiceProbe::Instance(), first);
    EXPECT_EQ(CountOf<ServiceProbe>(), 1u);
    EXPECT_EQ(engine.RootCount(), 1u);
    EXPECT_EQ(steps.awakes, 2);
    EXPECT_EQ(steps.ownWork, 2) << "the subclass's own creation work still ran for the duplicate";
    engine.Frame(0.016f);
    EXPECT_EQ(steps.starts, 1) << "no later step of the removed duplicate runs";
    // One more update than before the reload, while starts stays at 1: both counts belong to the
    // first probe alone.
    EXPECT_EQ(steps.updates, 2);
}

TEST_F(SingletonTest, InactiveCopyWakingLaterIsADuplicate) {
    GameObject* hidden = GameObject::Create("Hidden");
    hidden->SetActive(false);
    // Awake doesn't run on an inactive object, so this copy is not registered and the Instance
    // call below creates another.
    hidden->AddComponent<ServiceProbe>();
    ServiceProbe* created = ServiceProbe::Instance();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->gameObject().name, "ServiceProbe");
    // Taken before activation, because the raw pointer dangles once the object is removed; the Ref
    // then tests false.
    eng::Ref<GameObject> hiddenRef(hidden);
    LogCapture log;
    hidden->SetActive(true);
    EXPECT_TRUE(log.Contains("Duplicate Singleton: Destroy Hidden"));
    EXPECT_FALSE(hiddenRef);
    EXPECT_EQ(ServiceProbe::Instance(), created);
}

TEST_F(SingletonTest, ExistenceCheckNeverCreatesAndFollowsDestruction) {
    EXPECT_FALSE(ServiceProbe::IsInstanceExisting());
    EXPECT_EQ(engine.RootCount(), 0u);
    ServiceProbe* a = ServiceProbe::Instance();
    EXPECT_TRUE(ServiceProbe::IsInstanceExisting());

    // Destroy is followed by a frame before the checks, whereas DestroyImmediate below has to take
    // effect at once.
    engine.Destroy(&a->gameObject());
    engine.Frame(0.016f);
    EXPECT_FALSE(ServiceProbe::IsInstanceExisting());
    EXPECT_EQ(engine.RootCount(), 0u);

    ServiceProbe* b = ServiceProbe::Instance();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(CountOf<ServiceProbe>(), 1u);
    engine.DestroyImmediate(&b->gameObject());
    EXPECT_FALSE(ServiceProbe::IsInstanceExisting());
    EXPECT_EQ(engine.RootCount(), 0u);
}

TEST_F(SingletonTest, WithoutDontDestroyOnLoadTheInstanceGoesWithTheScene) {
    // An empty scene leaves nothing to count but the singleton's own object, so a root count of 0
    // after the reload proves it is gone.
    engine.AddScene([](Engine&) {});
    engine.ReloadFirstScene();
    SceneBound* a = SceneBound::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->gameObject().SurvivesSceneLoad());
    engine.ReloadFirstScene();
    EXPECT_FALSE(SceneBound::IsInstanceExisting());
    EXPECT_EQ(engine.RootCount(), 0u);
}

TEST_F(SingletonTest, ComponentWhoseAwakeSkippedRegistrationIsFoundNotDuplicated) {
    GameObject* placed = GameObject::Create("Placed");
    Unregistered* u = placed->AddComponent<Unregistered>();
    // The existence check knows only registered instances, so it says no although the component is
    // there. Instance searches the engine, adopts what it finds, and also makes its object survive
    // scene loads.
    EXPECT_FALSE(Unregistered::IsInstanceExisting());
    EXPECT_EQ(Unregistered::Instance(), u);
    EXPECT_TRUE(placed->SurvivesSceneLoad());
    EXPECT_EQ(engine.RootCount(), 1u);
}

TEST_F(SingletonTest, ObjectNameComesFromTheTypeOrItsOwnTypeName) {
    EXPECT_EQ(Renamed::Instance()->gameObject().name, "CustomName");
    EXPECT_EQ(SingletonComponent<ServiceProbe>::TypeName(), "ServiceProbe");
}

TEST(SingletonWithoutEngine, InstanceIsNullAndLogged) {
    // An engine left alive by another test would make Instance succeed, so the precondition is
    // asserted first.
    ASSERT_FALSE(Engine::HasCurrent());
    LogCapture log;
    EXPECT_EQ(ServiceProbe::Instance(), nullptr);
    EXPECT_TRUE(log.Contains("ServiceProbe"));
    EXPECT_FALSE(ServiceProbe::IsInstanceExisting());
}

TEST(TypeNames, ScopesAreStrippedOutsideTemplateArguments) {
    struct Case {
        const char* demangled;
        const char* clean;
    };
    const Case cases[] = {
        {"AdManager", "AdManager"},
        {"ns::AdManager", "AdManager"},
        {"a::b::c::RemoteConfigControl", "RemoteConfigControl"},
        {"(anonymous namespace)::ServiceProbe", "ServiceProbe"},
        {"ns::Box<a::B, std::map<int, c::D> >", "Box<a::B, std::map<int, c::D> >"},
        {"Outer<x::Y>::Inner", "Inner"},
    };
    // The cut falls after the last :: outside angle brackets. ns::Box<a::B, ...> loses ns:: and
    // keeps a::B, while Outer<x::Y>::Inner comes down to Inner because its last separator follows
    // the closing bracket.
    for (const Case& c : cases) EXPECT_EQ(TypeNameUtility::StripScopes(c.demangled), c.clean) << c.demangled;
    EXPECT_EQ(TypeNameUtility::Clean(typeid(inner::Nested)), "Nested");
}

} // namespace
