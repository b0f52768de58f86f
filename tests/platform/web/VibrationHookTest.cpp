// The page drives navigator.vibrate through the application's vibrator hook.
#include "engine/app/Application.h"
#include "player/Vibration.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// The vibrator hook belongs to the whole application, so each test puts in a recorder and gives
// the old hook back. The recorder captures this fixture and must not outlive it.
class VibrationHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        Vibration::Reset();
        previous = eng::Application::SetVibrator([this](int ms) { pulses.push_back(ms); });
    }
    void TearDown() override {
        eng::Application::SetVibrator(previous);
        Vibration::Reset();
    }
    std::vector<int> pulses;
    eng::Application::Vibrator previous;
};

TEST_F(VibrationHookTest, PulsesAndCancelsReachTheMotorOnceInitialized) {
    Vibration::Pop(); // not set up yet: ignored
    Vibration::Cancel();
    EXPECT_TRUE(pulses.empty());
    Vibration::Initialize();
    Vibration::Pop();
    Vibration::Cancel();
    // Cancel reaches the hook as a pulse of 0 ms. The two calls made before Initialize leave no
    // trace.
    EXPECT_EQ(pulses, (std::vector<int>{Vibration::kPopMilliseconds, 0}));
}

TEST_F(VibrationHookTest, WithoutAMotorNothingIsDriven) {
    // An empty function means there is no motor. It also replaces the recorder, and Vibrate then
    // returns false.
    eng::Application::SetVibrator({});
    EXPECT_FALSE(eng::Application::HasVibrator());
    EXPECT_FALSE(eng::Application::Vibrate(20));
    Vibration::Initialize();
    Vibration::Pop(); // just the log line
    EXPECT_TRUE(pulses.empty());
}

TEST_F(VibrationHookTest, NegativeDurationsStopTheMotor) {
    // -5 is raised to 0, the value that stops the motor, and still returns true because a hook is
    // set.
    EXPECT_TRUE(eng::Application::Vibrate(-5));
    EXPECT_TRUE(eng::Application::Vibrate(35));
    EXPECT_EQ(pulses, (std::vector<int>{0, 35}));
}

} // namespace
