/*
 * Shared helpers that keep tests of files and time repeatable: a throwaway folder, readers for
 * what was written, and a wall clock that stands still. The folder and the clock undo their effect
 * when they are destroyed, so they belong in a fixture or a test's scope.
 */
#pragma once
#include "sdk/WallClock.h"
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace sdktest {

// A fresh folder per test, removed afterwards.
struct TempFolder {
    std::filesystem::path path;

    TempFolder() {
        std::random_device rd;
        path = std::filesystem::path(::testing::TempDir()) / ("sdk-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        // The error code form does not throw, so a failed removal cannot end the test run from a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string File(const std::string& name) const { return (path / name).string(); }
    std::string Folder() const { return path.string(); }
    void Write(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of the statement, so the text can be read back as
        // soon as Write returns. An existing file is replaced.
        std::ofstream(File(name), std::ios::binary) << text;
    }
};

inline std::string ReadText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every line of a JSONL file, parsed; an unparsable line fails the test.
inline std::vector<nlohmann::ordered_json> ReadJsonLines(const std::string& file) {
    std::vector<nlohmann::ordered_json> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // Parses without exceptions; a bad line is still added, as a discarded value, so that
        // indexes keep matching line numbers.
        auto j = nlohmann::ordered_json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << "not JSON: " << line;
        out.push_back(std::move(j));
    }
    return out;
}

// Pins the wall clock for the lifetime of the object.
struct FixedWallClock {
    sdk::WallClock::TimePoint now;
    sdk::WallClock::Source previous;

    explicit FixedWallClock(std::chrono::seconds sinceEpoch) : now(sinceEpoch) {
        // The source holds this, so the object must not be copied or moved while it is installed.
        previous = sdk::WallClock::SetSource([this] { return now; });
    }
    // Puts the earlier source back, so nested clocks must end in reverse order.
    ~FixedWallClock() { sdk::WallClock::SetSource(std::move(previous)); }
    void Advance(std::chrono::seconds s) { now += s; }
};

// 2024-05-01 12:00:00 UTC
constexpr std::chrono::seconds kMay1Noon{1714564800};

} // namespace sdktest
