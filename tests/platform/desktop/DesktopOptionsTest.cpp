/*
 * Checks how a command line, given as a list of strings, turns into run options, and what the
 * caller gets back when the line is wrong. Parse writes into an options object passed in and
 * answers with a bool and an error text, so the tests look at all three. Accepted and refused
 * lines stand in tables, and each row gets a fresh options object so that no row sees values left
 * by the one before.
 */
#include "platform/desktop/DesktopOptions.h"
#include <gtest/gtest.h>

using eng::DesktopOptions;

TEST(DesktopOptionsTest, DefaultsAreAPortraitWindowRunUntilClosed) {
    DesktopOptions o;
    std::string error;
    ASSERT_TRUE(DesktopOptions::Parse(std::vector<std::string>{}, o, error));
    EXPECT_EQ(o.width, 540);
    EXPECT_EQ(o.height, 960);
    EXPECT_FALSE(o.headless);
    // Worked out from the current fields on each call, with -1 for no limit. Setting headless
    // after Parse is enough to turn -1 into 1.
    EXPECT_EQ(o.FramesToRun(), -1);
    o.headless = true;
    EXPECT_EQ(o.FramesToRun(), 1) << "a headless run without --frames draws one frame";
}

TEST(DesktopOptionsTest, ReadsEveryOption) {
    DesktopOptions o;
    std::string error;
    // --shots-every takes two values, the interval and then the folder, so "30" and "shots" both
    // belong to it.
    ASSERT_TRUE(
        DesktopOptions::Parse({"--demo", "--headless", "--frames", "120", "--screenshot", "out/last.png",
                               "--shots-every", "30", "shots", "--size", "720x1280", "--dt", "0.02", "--no-audio"},
                              o, error))
        << error;
    EXPECT_TRUE(o.demo);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120);
    EXPECT_EQ(o.screenshot, "out/last.png");
    EXPECT_EQ(o.shotsEvery, 30);
    EXPECT_EQ(o.shotsDir, "shots");
    EXPECT_EQ(o.width, 720);
    EXPECT_EQ(o.height, 1280);
    EXPECT_FLOAT_EQ(o.fixedDeltaTime, 0.02f);
    EXPECT_FALSE(o.audio);
}

TEST(DesktopOptionsTest, RejectsBadInputWithAReasonAndLeavesTheOptionsAlone) {
    struct Case {
        std::vector<std::string> args;
        const char* reasonMentions;
    };
    // "needs" is the reason when a value is missing, "wants" when it is there but unusable. "12x"
    // has to fail rather than be read as 12, and "nan" compares false with every number, so a bare
    // "less than or equal to 0" test would let it through. In the last row each option is fine
    // alone and only the pair is refused.
    const Case cases[] = {
        {{"--frames"}, "--frames needs"},
        {{"--frames", "0"}, "--frames wants"},
        {{"--frames", "12x"}, "--frames wants"},
        {{"--frames", "-3"}, "--frames wants"},
        {{"--shots-every", "10"}, "--shots-every needs a folder"},
        {{"--shots-every", "none", "dir"}, "--shots-every wants"},
        {{"--size", "540"}, "--size wants"},
        {{"--size", "10x10"}, "--size wants"},
        {{"--dt", "0"}, "--dt wants"},
        {{"--dt", "nan"}, "--dt wants"},
        {{"--screenshot", ""}, "--screenshot wants"},
        {{"--fullscreen"}, "unknown option '--fullscreen'"},
        {{"--gallery", "--demo"}, "--demo and --gallery"},
    };
    for (const Case& c : cases) {
        DesktopOptions o;
        // No row passes 7, so finding it again after the failure shows that Parse left the field
        // as it was.
        o.frames = 7;
        std::string error;
        EXPECT_FALSE(DesktopOptions::Parse(c.args, o, error)) << c.args.front();
        EXPECT_NE(error.find(c.reasonMentions), std::string::npos) << "'" << error << "'";
        EXPECT_EQ(o.frames, 7);
    }
}

TEST(DesktopOptionsTest, GalleryPicksTheWidgetSceneAndKeepsTheRunOptions) {
    struct Case {
        std::vector<std::string> args;
        bool gallery;
    };
    const Case cases[] = {
        {{}, false},
        {{"--demo"}, false},
        {{"--gallery"}, true},
        {{"--headless", "--gallery", "--frames", "30"}, true},
    };
    for (const Case& c : cases) {
        DesktopOptions o;
        std::string error;
        ASSERT_TRUE(DesktopOptions::Parse(c.args, o, error)) << error;
        EXPECT_EQ(o.gallery, c.gallery) << c.args.size() << " arguments";
    }
    DesktopOptions o;
    std::string error;
    // Choosing the gallery must not switch on the demo, nor swallow the options that follow it.
    ASSERT_TRUE(DesktopOptions::Parse({"--gallery", "--headless", "--frames", "30", "--screenshot", "/tmp/gallery.png"},
                                      o, error))
        << error;
    EXPECT_TRUE(o.gallery);
    EXPECT_FALSE(o.demo);
    EXPECT_EQ(o.FramesToRun(), 30);
    EXPECT_EQ(o.screenshot, "/tmp/gallery.png");
    EXPECT_NE(DesktopOptions::Usage("sketchbloom").find("--gallery"), std::string::npos);
}
