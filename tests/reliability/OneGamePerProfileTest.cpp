// The real program on one player's data folder: a second copy refuses to
// start while the first runs, and SIGTERM or SIGINT in the middle of play ends
// the first with its progress saved and exit code 0.
#include "player/UserData.h"
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class OneGamePerProfile : public ::testing::Test {
protected:
    void SetUp() override {
        home = fs::path(::testing::TempDir()) / ("one-game-" + std::to_string(::getpid()));
        fs::remove_all(home);
        fs::create_directories(home);
        folder = home / "Sketchbloom" / "Sketchbloom";
    }
    void TearDown() override {
        for (pid_t pid : running) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(home, ec);
    }

    // The game, headless, playing for far longer than the test runs.
    pid_t Start(const std::string& name) {
        const std::string log = (home / (name + ".log")).string();
        std::vector<std::string> env = {"XDG_DATA_HOME=" + home.string(), "HOME=" + home.string(),
                                        "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "LP_NUM_THREADS=2"};
        // A sanitizer build's runtime settings go to the program too.
        for (const char* name : {"LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
        std::vector<std::string> args = {SB_PROGRAM, "--headless", "--frames", "10000000", "--level", "3"};
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0) << "cannot start " << SB_PROGRAM;
        if (rc == 0) running.push_back(pid);
        return rc == 0 ? pid : -1;
    }

    // The exit status, or -1 if the process has not ended within the wait.
    int WaitExit(pid_t pid, std::chrono::milliseconds limit, std::chrono::milliseconds* took = nullptr) {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                std::erase(running, pid);
                if (took)
                    *took =
                        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() - start > limit) return -1;
            std::this_thread::sleep_for(5ms);
        }
    }

    // The player record in the saved store, once a save has landed.
    std::unique_ptr<UserData> SavedRecord(std::chrono::milliseconds limit) {
        const auto start = std::chrono::steady_clock::now();
        do {
            const auto root = nlohmann::json::parse(ReadAll(folder / "prefs.json"), nullptr, false);
            if (root.is_object() && root.contains("string") && root["string"].contains("user_data"))
                return UserData::FromJson(root["string"]["user_data"].get<std::string>());
            std::this_thread::sleep_for(10ms);
        } while (std::chrono::steady_clock::now() - start < limit);
        return nullptr;
    }

    fs::path home, folder;
    std::vector<pid_t> running;
};

TEST_F(OneGamePerProfile, SecondCopyRefusesAndAQuitSignalSavesAndExitsCleanly) {
    const pid_t first = Start("first");
    ASSERT_GT(first, 0);
    // The level start saves at once.
    std::unique_ptr<UserData> record = SavedRecord(30s);
    ASSERT_TRUE(record) << ReadAll(home / "first.log");
    EXPECT_EQ(record->level, 3);

    const pid_t second = Start("second");
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitExit(second, 20s), 3) << "the second copy must stop at once";
    const std::string refusal = ReadAll(home / "second.log");
    EXPECT_NE(refusal.find(folder.string()), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("already running"), std::string::npos) << refusal;
    EXPECT_EQ(WaitExit(first, 0ms), -1) << "the first plays on";

    // Take away what the level start wrote: only the save on SIGTERM can bring it back.
    // The record's stamp has a one-second grain, so the next save differs from the last.
    fs::remove(folder / "prefs.json");
    std::this_thread::sleep_for(1100ms);
    ASSERT_EQ(::kill(first, SIGTERM), 0);
    std::chrono::milliseconds took{};
    EXPECT_EQ(WaitExit(first, 10s, &took), 0) << ReadAll(home / "first.log");
    std::printf("SIGTERM to exit: %lld ms\n", static_cast<long long>(took.count()));
    RecordProperty("sigterm_to_exit_ms", static_cast<int>(took.count()));
    record = SavedRecord(0ms);
    ASSERT_TRUE(record) << "the quit save did not land";
    EXPECT_EQ(record->level, 3);
    EXPECT_NE(ReadAll(home / "first.log").find("SIGTERM: saving and quitting"), std::string::npos);

    // The lock went with the first process; SIGINT is a quit notice too.
    fs::remove(folder / "prefs.json"); // so the wait below sees the third's own level start
    const pid_t third = Start("third");
    ASSERT_GT(third, 0);
    record = SavedRecord(30s);
    ASSERT_TRUE(record) << ReadAll(home / "third.log");
    EXPECT_EQ(WaitExit(third, 300ms), -1)
        << "a copy started after the first ended runs: " << ReadAll(home / "third.log");
    ASSERT_EQ(::kill(third, SIGINT), 0);
    EXPECT_EQ(WaitExit(third, 10s), 0) << ReadAll(home / "third.log");
    EXPECT_NE(ReadAll(home / "third.log").find("SIGINT: saving and quitting"), std::string::npos);
}

} // namespace
