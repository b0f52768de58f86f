#pragma once
#include "platform/headless/Screenshot.h"
#include <gtest/gtest.h>
#include <string>

// Compares a frame with tests/golden/<name>.png, decoded, with a tolerance:
// a pixel differs when any RGB channel is off by more than `channelTolerance`,
// and the match fails when more than `maxDifferingShare` of the pixels differ.
// The frame is always saved as <build>/pixels/<name>.png to look at; on a
// mismatch a diff picture (<name>.diff.png, red where pixels differ) joins it.
// With SB_UPDATE_GOLDENS=1 in the environment the golden is rewritten instead.
::testing::AssertionResult MatchesGolden(const eng::Screenshot& frame, const std::string& name,
                                         int channelTolerance = 6, double maxDifferingShare = 0.002);
