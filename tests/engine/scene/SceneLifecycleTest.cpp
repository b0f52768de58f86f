/*
 * Checks when component callbacks run, how objects are switched off and destroyed, and how scenes,
 * templates and transforms behave around that. Probe components write tagged entries through one
 * shared journal pointer, which the fixture aims at its own log for the length of a test. Adding,
 * enabling and disabling act at once, while Start, Update and LateUpdate need a frame. The tests
 * therefore clear the log, make a change, run frames and compare the entries in exact order.
 */
#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Template.h"
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace eng;

namespace {

// Null outside a running test. Every writer checks it, because components can be torn down when no
// log is attached.
std::vector<std::string>* journal = nullptr;

struct Probe : Component {
    std::string tag;
    explicit Probe(std::string t = "p") : tag(std::move(t)) {}
    void Note(const char* step) {
        if (journal) journal->push_back(tag + ":" + step);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

// TearDown runs before the members are destroyed, so the journal is already detached when the
// engine takes its remaining objects down, and their last callbacks write nothing.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { journal = &log; }
    void TearDown() override { journal = nullptr; }
    std::vector<std::string> log;
    Engine engine;
};

TEST_F(SceneTest, StepsRunInLifecycleOrder) {
    GameObject* go = GameObject::Create("a");
    go->AddComponent<Probe>();
    // Awake and OnEnable have run by the time AddComponent returns; Start waits for the first
    // frame and comes just before the first Update.
    EXPECT_EQ(log, (std::vector<std::string>{"p:Awake", "p:OnEnable"}));
    engine.Frame(0.016f);
    engine.Frame(0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"p:Awake", "p:OnEnable", "p:Start", "p:Update", "p:LateUpdate", "p:Update",
                                             "p:LateUpdate"}));
}

// Steps only where a component has them; Start may switch another on.
struct UpdateOnly : Component {
    std::string tag;
    std::function<void()> onUpdate;
    void Start() override {
        if (journal) journal->push_back(tag + ":Start");
    }
    void Update() override {
        if (journal) journal->push_back(tag + ":Update");
        if (onUpdate) onUpdate();
    }
};
struct LateOnly : Component {
    std::string tag;
    void LateUpdate() override {
        if (journal) journal->push_back(tag + ":LateUpdate");
    }
};
struct NoSteps : Component {
    Component* enableInStart = nullptr;
    void Start() override {
        if (journal) journal->push_back("n:Start");
        if (enableInStart) enableInStart->SetEnabled(true);
    }
};

TEST_F(SceneTest, ComponentsWithoutStepsAreLeftOutAndTheRestKeepCreationOrder) {
    GameObject* go = GameObject::Create("a");
    auto* a = go->AddComponent<Probe>("a");
    auto* none = go->AddComponent<NoSteps>();
    auto* late = go->AddComponent<LateOnly>();
    late->tag = "l";
    auto* upd = go->AddComponent<UpdateOnly>();
    upd->tag = "u";
    auto* b = go->AddComponent<Probe>("b");
    // Awake and OnEnable have already run, so this adds only OnDisable. Without Start the
    // component stays out of the steps until something enables it.
    b->SetEnabled(false);
    none->enableInStart = b; // switched on by an earlier component's Start
    engine.Frame(0.016f);
    engine.Frame(0.016f);
    // Start runs through the components in creation order: a, n, u, b. While n starts it enables
    // b, whose OnEnable lands there, and b still gets its Start and first Update in the same
    // frame. LateOnly logs nothing but its LateUpdate.
    const std::vector<std::string> twoFrames = {
        "a:Awake",  "a:OnEnable",   "b:Awake",      "b:OnEnable",   "b:OnDisable", "a:Start",
        "n:Start",  "b:OnEnable",   "u:Start",      "b:Start",      "a:Update",    "u:Update",
        "b:Update", "a:LateUpdate", "l:LateUpdate", "b:LateUpdate", "a:Update",    "u:Update",
        "b:Update", "a:LateUpdate", "l:LateUpdate", "b:LateUpdate"};
    EXPECT_EQ(log, twoFrames);

    // Destroyed in the middle of the steps, and one added by an Update: the
    // new one starts the frame after, behind the rest.
    log.clear();
    GameObject* other = GameObject::Create("b");
    upd->onUpdate = [&] {
        // By now a has had its Update for this frame, so it is torn down on the spot and its
        // LateUpdate never comes. The removal must not make the walk skip b, which is still to be
        // updated.
        engine.DestroyImmediate(a);
        // The new component wakes at once but gets no Start, Update or LateUpdate until the next
        // frame, where it runs after b.
        auto* c = other->AddComponent<Probe>("c");
        (void)c;
        upd->onUpdate = nullptr;
    };
    engine.Frame(0.016f);
    engine.Frame(0.016f);
    EXPECT_EQ(log,
              (std::vector<std::string>{"a:Update", "u:Update", "a:OnDisable", "a:OnDestroy", "c:Awake", "c:OnEnable",
                                        "b:Update", "l:LateUpdate", "b:LateUpdate", "c:Start", "u:Update", "b:Update",
                                        "c:Update", "l:LateUpdate", "b:LateUpdate", "c:LateUpdate"}));
    // Still stepped after the lists were tidied between frames.
    log.clear();
    // Going off and on again between frames must neither lose its place nor enter it twice: l
    // still appears once, ahead of b.
    late->SetEnabled(false);
    late->SetEnabled(true);
    engine.Frame(0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"u:Update", "b:Update", "c:Update", "l:LateUpdate", "b:LateUpdate",
                                             "c:LateUpdate"}));
}

TEST_F(SceneTest, InactiveObjectDefersAwakeAndDisabledComponentSkipsUpdates) {
    GameObject* go = GameObject::Create("a");
    // The object is off before the component is added, so even Awake is held back. Switching the
    // object on then runs Awake and OnEnable at once, without a frame.
    go->SetActive(false);
    Probe* p = go->AddComponent<Probe>();
    engine.Frame(0.016f);
    EXPECT_TRUE(log.empty());
    go->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"p:Awake", "p:OnEnable"}));
    log.clear();
    // It is disabled before it ever started. Start is put off rather than lost: it runs in the
    // first frame after the component is enabled again.
    p->SetEnabled(false);
    engine.Frame(0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"p:OnDisable"}));
    log.clear();
    p->SetEnabled(true);
    engine.Frame(0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"p:OnEnable", "p:Start", "p:Update", "p:LateUpdate"}));
}

TEST_F(SceneTest, DeactivatingParentDisablesChildren) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", parent);
    child->AddComponent<Probe>("c");
    log.clear();
    parent->SetActive(false);
    // The child's own flag stays set while its state in the tree goes off, so its component is
    // disabled although nothing was changed on the child itself.
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_EQ(log, (std::vector<std::string>{"c:OnDisable"}));
}

TEST_F(SceneTest, DestroyWaitsForEndOfFrameAndHandlesGoEmpty) {
    GameObject* go = GameObject::Create("a");
    Probe* p = go->AddComponent<Probe>();
    Ref<GameObject> goRef(go);
    Ref<Probe> probeRef(p);
    engine.Frame(0.016f);
    log.clear();
    engine.Destroy(go);
    // Until the end of the frame a doomed object still exists and its handles hold, but searches
    // already leave it out.
    EXPECT_TRUE(goRef);
    EXPECT_EQ(engine.FindObjectOfType<Probe>(), nullptr);
    engine.Frame(0.016f);
    EXPECT_FALSE(goRef);
    EXPECT_FALSE(probeRef);
    // Still stepped in the frame it was doomed, torn down at its end.
    EXPECT_EQ(log, (std::vector<std::string>{"p:Update", "p:LateUpdate", "p:OnDisable", "p:OnDestroy"}));
}

TEST_F(SceneTest, ImmediateDestroyOfChildKeepsParent) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", parent);
    Ref<GameObject> childRef(child);
    engine.DestroyImmediate(child);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(parent->ChildCount(), 0u);
}

// A handle must tell a new object from the old one even when the new one takes over its slot;
// otherwise the stale handle would quietly point at b.
TEST_F(SceneTest, ReusedSlotDoesNotRevivePreviousHandle) {
    GameObject* a = GameObject::Create("a");
    Ref<GameObject> stale(a);
    engine.DestroyImmediate(a);
    GameObject* b = GameObject::Create("b");
    EXPECT_FALSE(stale);
    EXPECT_TRUE(Ref<GameObject>(b));
}

TEST_F(SceneTest, TemplateBuildsFreshTreeBeforeAwake) {
    // The value is set after AddComponent returns, yet Awake must see 7. Had Awake run inside
    // AddComponent, as it does outside a template, it would have seen 0.
    struct Holder : Component {
        int value = 0;
        int seenInAwake = -1;
        void Awake() override { seenInAwake = value; }
    };
    Template t("Thing", [](GameObject& root) {
        root.AddComponent<Holder>()->value = 7;
        GameObject::Create("Child", &root);
    });
    GameObject* one = t.Instantiate();
    GameObject* two = t.Instantiate();
    ASSERT_NE(one, two);
    EXPECT_EQ(one->name, "Thing");
    EXPECT_EQ(one->GetComponent<Holder>()->seenInAwake, 7);
    EXPECT_NE(one->FindChild("Child"), two->FindChild("Child"));
}

TEST_F(SceneTest, SceneReloadKeepsSurvivors) {
    int builds = 0;
    engine.AddScene([&](Engine&) {
        ++builds;
        GameObject::Create("level");
    });
    // Adding the scene does not build it. This reload is the first build and the later one the
    // second, which gives the count of 2.
    engine.ReloadFirstScene();
    // The keeper is made after the level, so it is the second root at first. It moves to the front
    // because the old level goes and the rebuilt one is added behind it.
    GameObject* keeper = GameObject::Create("keeper");
    keeper->DontDestroyOnLoad();
    Ref<GameObject> levelRef(engine.GetRoot(0));
    engine.ReloadFirstScene();
    engine.Frame(0.016f);
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(levelRef);
    ASSERT_EQ(engine.RootCount(), 2u);
    EXPECT_EQ(engine.GetRoot(0)->name, "keeper");
    EXPECT_EQ(engine.GetRoot(1)->name, "level");
}

TEST_F(SceneTest, WorldTransformComposesThroughParents) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform.localPosition = {10, 0, 0};
    parent->transform.localRotation = Quaternion::FromZ(90);
    parent->transform.localScale = {2, 2, 1};
    GameObject* child = GameObject::Create("child", parent);
    child->transform.localPosition = {1, 0, 0};
    // The child's (1, 0, 0) is scaled by 2 to (2, 0, 0), turned by 90 degrees to (0, 2, 0) and
    // moved by the parent's 10 to (10, 2, 0).
    Vec3 w = child->transform.GetPosition();
    EXPECT_NEAR(w.x, 10.0f, 1e-5f);
    EXPECT_NEAR(w.y, 2.0f, 1e-5f);
    // Setting a world position has to undo the parent's transform: to land on the origin the child
    // needs the local position (0, 5, 0), which scales to 10 and turns to -10 along x.
    child->transform.SetPosition({0, 0, 0});
    Vec3 back = child->transform.GetPosition();
    EXPECT_NEAR(back.x, 0.0f, 1e-5f);
    EXPECT_NEAR(back.y, 0.0f, 1e-5f);
}

TEST_F(SceneTest, PauseAndQuitReachComponents) {
    struct Listener : Component {
        std::vector<int> seen;
        // Pause is noted as 1, resume as 0 and quit as 9, so one list shows both the order and the
        // values passed.
        void OnApplicationPause(bool p) override { seen.push_back(p ? 1 : 0); }
        void OnApplicationQuit() override { seen.push_back(9); }
    };
    auto* l = GameObject::Create("l")->AddComponent<Listener>();
    engine.NotifyPause(true);
    engine.NotifyPause(false);
    engine.NotifyQuit();
    EXPECT_EQ(l->seen, (std::vector<int>{1, 0, 9}));
}

} // namespace
