/*
 * Drives WebPageLifecycle through the changes a browser page goes through and checks what the game
 * gets to know. Hiding or covering the page pauses the engine and cancels the mapper's held
 * fingers, and leaving the page sends a quit notice. A small component records the notices in
 * order, and a preference backend records the texts written. The last test joins both ends: a page
 * change must bring the player record and the options to the backend.
 */
#include "engine/input/Input.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/store/PreferenceBackend.h"
#include "engine/store/PreferenceStore.h"
#include "platform/web/WebInputMapper.h"
#include "platform/web/WebPageLifecycle.h"
#include "player/OptionSettings.h"
#include "player/SerializeEventHandler.h"
#include "player/UserData.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records notices as words in one list, so a single comparison checks their number and their order
// together.
struct Notices : eng::Component {
    std::vector<std::string> seen;
    void OnApplicationPause(bool paused) override { seen.push_back(paused ? "pause" : "resume"); }
    void OnApplicationQuit() override { seen.push_back("quit"); }
};

// Stands for localStorage: keeps what was written.
struct KeptText : eng::PreferenceBackend {
    // Not owned. The store takes over the backend itself, so the test keeps the vector and reads
    // through it what was written.
    std::vector<std::string>* writes;
    explicit KeptText(std::vector<std::string>* w) : writes(w) {}
    // Reports that nothing is stored yet, so each round starts as a new player.
    ReadStatus Read(std::string&) override { return ReadStatus::Missing; }
    bool Write(const std::string& text) override {
        writes->push_back(text);
        return true;
    }
    std::optional<std::string> KeepAside() override { return std::nullopt; }
    std::string Describe() const override { return "kept text"; }
};

// The page refers to the engine and the mapper, and the mapper to the input, so the members must
// stay declared in this order.
class WebPageLifecycleTest : public ::testing::Test {
protected:
    void Frame() { engine.Frame(1.0f / 60.0f); }

    eng::Engine engine;
    eng::Input& input = engine.GetSystem<eng::Input>();
    eng::WebInputMapper mapper{input};
    eng::WebPageLifecycle page{engine, mapper};
    Notices* notices = engine.CreateObject("notices")->AddComponent<Notices>();
};

TEST_F(WebPageLifecycleTest, EachChangeIsOneNotice) {
    Frame(); // components wake
    // The lambdas below capture nothing, so they convert to plain function pointers and get the
    // page as an argument.
    struct Step {
        const char* what;
        void (*act)(eng::WebPageLifecycle&);
    };
    const Step steps[] = {
        {"hidden", [](eng::WebPageLifecycle& p) { p.SetHidden(true); }},
        {"hidden again", [](eng::WebPageLifecycle& p) { p.SetHidden(true); }},
        {"visible", [](eng::WebPageLifecycle& p) { p.SetHidden(false); }},
        {"visible again", [](eng::WebPageLifecycle& p) { p.SetHidden(false); }},
        {"left", [](eng::WebPageLifecycle& p) { p.PageHide(); }},
        {"left again", [](eng::WebPageLifecycle& p) { p.PageHide(); }},
        {"back from the cache", [](eng::WebPageLifecycle& p) { p.PageShow(); }},
        {"left once more", [](eng::WebPageLifecycle& p) { p.PageHide(); }},
    };
    for (const Step& s : steps) s.act(page);
    // Eight steps give four notices. Repeats are dropped; PageShow sends nothing itself but allows
    // the next PageHide to send quit again, since a page restored from the cache can be left a
    // second time.
    EXPECT_EQ(notices->seen, (std::vector<std::string>{"pause", "resume", "quit", "quit"}));
    EXPECT_FALSE(engine.IsPaused());
}

// The "turn your phone" notice and a hidden page overlap: one pause for both,
// and play resumes only when neither holds.
TEST_F(WebPageLifecycleTest, CoveredAndHiddenMakeOnePause) {
    Frame();
    mapper.Touch(eng::WebInputMapper::Phase::Start, 1, 10, 10);
    Frame();
    page.SetCovered(true);
    EXPECT_TRUE(page.Paused());
    EXPECT_TRUE(engine.IsPaused());
    // Input still moves on while the engine is paused; without that the cancelled finger would not
    // show until play resumed.
    Frame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, eng::TouchPhase::Canceled) << "a covered game lets the held finger go";
    // The second reason is set before the first is cleared, so the two overlap and no resume may
    // slip in between them.
    page.SetHidden(true);
    page.SetCovered(false);
    EXPECT_TRUE(engine.IsPaused()) << "still hidden";
    page.SetHidden(false);
    EXPECT_FALSE(page.Paused());
    EXPECT_FALSE(engine.IsPaused());
    page.SetCovered(true);
    page.SetCovered(true);
    page.SetCovered(false);
    // The overlapping pair counts as one pause and one resume, and the covered, covered, uncovered
    // sequence after it as the second pair.
    EXPECT_EQ(notices->seen, (std::vector<std::string>{"pause", "resume", "pause", "resume"}));
}

// A browser may never send the end of a touch once the page is hidden, so the finger is let go at
// that moment instead of staying down for the rest of the game.
TEST_F(WebPageLifecycleTest, HidingThePageLetsHeldFingersGo) {
    mapper.Touch(eng::WebInputMapper::Phase::Start, 3, 10, 10);
    Frame();
    page.SetHidden(true);
    EXPECT_TRUE(engine.IsPaused());
    Frame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, eng::TouchPhase::Canceled);
    // The end the browser may still send after showing the page again is ignored.
    page.SetHidden(false);
    mapper.Touch(eng::WebInputMapper::Phase::End, 3, 10, 10);
    Frame();
    EXPECT_EQ(input.TouchCount(), 0);
}

// The game's own handler: the page going away writes the player record and
// the options to the store's backend.
TEST_F(WebPageLifecycleTest, HiddenOrLeftWritesThePlayerRecordAndOptions) {
    struct Case {
        const char* name;
        bool hide;
    };
    for (const Case c : {Case{"hidden", true}, Case{"left", false}}) {
        SCOPED_TRACE(c.name);
        // Declared before the engine, so it is destroyed after it and still exists for a write
        // made while the engine is torn down.
        std::vector<std::string> writes;
        eng::PreferenceStore::UseBackend(std::make_unique<KeptText>(&writes));
        // The player record and the options are static and would carry over from the round before,
        // so both are cleared before the new engine starts.
        UserData::Unload();
        OptionSettings::Reset();
        eng::Engine e;
        eng::WebInputMapper m{e.GetSystem<eng::Input>()};
        eng::WebPageLifecycle p{e, m};
        e.CreateObject("save")->AddComponent<SerializeEventHandler>(false);
        e.Frame(1.0f / 60.0f);
        UserData::current->level = 7;
        EXPECT_TRUE(writes.empty()) << "nothing is written before the notice";
        if (c.hide) p.SetHidden(true);
        else p.PageHide();
        ASSERT_FALSE(writes.empty());
        // The player record is stored as a string inside the written text, so its quotes appear
        // with backslashes, while the option keys stand in plain quotes. Both are looked for in
        // the last write, which must therefore hold everything.
        EXPECT_NE(writes.back().find("\\\"level\\\":7"), std::string::npos) << writes.back();
        EXPECT_NE(writes.back().find("\"music\""), std::string::npos) << writes.back();
    }
    // The last backend points at a vector that lived in the loop body, so the store has to move
    // off it before another test uses preferences.
    eng::PreferenceStore::UseMemory();
    UserData::Unload();
}

} // namespace
