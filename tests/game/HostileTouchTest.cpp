// Touches nobody makes on purpose: several fingers at once, fingers off the
// screen or at no real position, cancelled strokes, a storm of random ones.
// The game takes them without harm and an ordinary player still wins after.
#include "area/ColorArea.h"
#include "outline/MasterOutline.h"
#include "presentation/PencilController.h"
#include "tests/game/PlayTestSupport.h"
#include <cmath>
#include <limits>
#include <random>
#include <set>

using eng::Vec2;

namespace {

struct StormCase {
    const char* name;
    uint32_t seed;
    int fingers;     // at most this many down at once
    float wildShare; // share of positions off the screen or not numbers at all
    bool painting;   // the storm comes once the outlines are traced
    bool colorBound = false;
};

const StormCase kStorms[] = {
    {"one finger tracing", 1, 1, 0.0f, false},
    {"five fingers tracing", 2, 5, 0.0f, false},
    {"wild tracing", 3, 3, 0.3f, false},
    {"one finger painting", 4, 1, 0.0f, true},
    {"five fingers painting", 5, 5, 0.0f, true},
    {"wild painting", 6, 3, 0.3f, true},
    {"wild painting in the colour bound", 7, 3, 0.3f, true, true},
};

class HostileTouches : public PlayFixture {
protected:
    Vec2 Position(std::mt19937& rng, float wildShare) {
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        if (u(rng) < wildShare) {
            const float inf = std::numeric_limits<float>::infinity();
            // Off the screen as a finger sliding off its edge is, or no number (a platform's fault).
            const float wild[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, -40.0f, -300.0f, 1500.0f};
            std::uniform_int_distribution<size_t> pick(0, std::size(wild) - 1);
            return {wild[pick(rng)], u(rng) < 0.5f ? wild[pick(rng)] : 640.0f};
        }
        // The picture's part of the screen, clear of the top bar and the banner.
        return {20.0f + u(rng) * 680.0f, 260.0f + u(rng) * 760.0f};
    }

    // Random downs, moves, ups and cancels, a few a frame, for the seconds.
    void Storm(const StormCase& c, float seconds) {
        std::mt19937 rng(c.seed);
        std::uniform_int_distribution<int> action(0, 9), finger(0, c.fingers - 1);
        std::set<int> down;
        for (int frame = 0; frame < harness->FramesFor(seconds); ++frame) {
            for (int k = 0; k < 2; ++k) {
                const int id = finger(rng), a = action(rng);
                if (!down.count(id)) {
                    if (a < 6) {
                        harness->TouchDown(id, Position(rng, c.wildShare));
                        down.insert(id);
                    }
                } else if (a < 7) {
                    harness->TouchMove(id, Position(rng, c.wildShare));
                } else if (a < 9) {
                    harness->TouchUp(id, Position(rng, c.wildShare));
                    down.erase(id);
                } else {
                    harness->TouchCancel(id);
                    down.erase(id);
                }
            }
            Step();
            const Vec2 pencil = Controller().pencilInstance->GetPosition();
            ASSERT_TRUE(std::isfinite(pencil.x) && std::isfinite(pencil.y)) << "frame " << frame;
        }
        for (int id : down) harness->TouchCancel(id);
        Step(2);
    }
};

TEST_F(HostileTouches, AStormOfTouchesLeavesALevelAnOrdinaryPlayerWins) {
    for (const StormCase& c : kStorms) {
        SCOPED_TRACE(c.name);
        Restart();
        StartWith({testlevels::Simple(2, c.colorBound), testlevels::Simple(1)});
        ASSERT_TRUE(player->WaitForLoading());
        if (c.painting) {
            TraceAllOutlines();
            PickColor(1);
        }
        float traced = 0.0f;
        for (const auto& outline : Controller().MasterOutlineInstances()) traced += outline->GetDrawLength();
        Storm(c, 12.0f);
        if (HasFatalFailure()) return;
        // The storm reached the game: it traced, or picked a colour and painted.
        float drawn = 0.0f;
        for (const auto& outline : Controller().MasterOutlineInstances()) drawn += outline->GetDrawLength();
        for (const auto& area : Controller().ColorAreaInstances()) drawn += c.painting ? area->GetDrawLength() : 0.0f;
        EXPECT_GT(c.painting ? drawn - traced : drawn, 0.0f);
        const ScriptedPlayer::LevelResult result = player->PlayLevel();
        EXPECT_TRUE(result.won) << result.failure;
        for (const auto& outline : Controller().MasterOutlineInstances()) EXPECT_TRUE(outline->IsCompleted());
        for (const auto& area : Controller().ColorAreaInstances()) EXPECT_TRUE(area->IsFilled());
    }
}

} // namespace
