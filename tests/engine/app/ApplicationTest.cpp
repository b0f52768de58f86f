#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using eng::Application;
using eng::LogCapture;
using eng::NetworkReachability;

namespace {

class OpenUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda holds this fixture's address, so it must be uninstalled before the fixture
        // dies; TearDown does so by putting back the opener returned here.
        previous = Application::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            // Read at call time, so a test can set openerResult after SetUp and still change the
            // answer.
            return openerResult;
        });
    }
    void TearDown() override { Application::SetUrlOpener(std::move(previous)); }
    std::vector<std::string> opened;
    bool openerResult = true;
    Application::UrlOpener previous;
};

TEST_F(OpenUrlTest, WebLinksAreHandedToTheOpenerUnchanged) {
    const char* links[] = {
        "https://example.com",
        "http://example.com/",
        "HTTPS://Example.COM/Path",
        "https://example.com/a/b?q=1&r=a%20b#frag",
        "https://user:pw@example.com:8443/x",
        "http://[::1]:8080/index.html",
        "https://example.com/details?id=com.example.game",
        "https://example.com/!$&'()*+,;=:@-._~",
    };
    for (const char* link : links) {
        SCOPED_TRACE(link);
        opened.clear();
        EXPECT_TRUE(Application::OpenURL(link));
        // Comparing the whole list demands exactly one call as well as identical text.
        EXPECT_EQ(opened, std::vector<std::string>{link});
    }
}

TEST_F(OpenUrlTest, EverythingElseIsRefusedWithALogLine) {
    // The entry with an embedded NUL passes its length, 20 characters of URL plus the NUL and the
    // x, because a plain literal would be cut at the NUL and become a valid link.
    const std::string links[] = {
        "javascript:alert(1)",
        "file:///etc/passwd",
        "http://x y",
        "; rm -rf ~",
        "https://x; rm -rf ~",
        "",
        "https://",
        "https:///path",
        "http:/example.com",
        "http:example.com",
        "ftp://example.com/file",
        "market://details?id=com.example.game",
        "data:text/html,hi",
        "https://example.com/\n",
        "https://example.com/\t",
        "https://example.com/\x7f",
        std::string("https://example.com/\0x", 22),
        "https://caf\xc3\xa9.example/",
        "https://example.com/%zz",
        "https://example.com/%4",
        "https://example.com/`id`",
        "https://example.com/$(id)\"",
        "https://example.com/<script>",
        "https://example.com/a\\b",
        "-https://example.com",
        " https://example.com",
        "https://user@",
        "https://[::1/",
        "https://example.com/" + std::string(9000, 'a'),
    };
    for (const std::string& link : links) {
        SCOPED_TRACE(link);
        // A new capture for each link keeps the line count below from adding up over the loop.
        LogCapture log;
        EXPECT_FALSE(Application::IsOpenableUrl(link));
        EXPECT_FALSE(Application::OpenURL(link));
        EXPECT_TRUE(opened.empty());
        // Both calls above ran under this capture, so IsOpenableUrl must stay silent and only
        // OpenURL may log.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find("OpenURL: refused link"), std::string::npos);
    }
}

TEST_F(OpenUrlTest, RefusalLogShowsControlBytesEscaped) {
    LogCapture log;
    EXPECT_FALSE(Application::OpenURL("javascript:x\n[error] forged line\x1b[2J"));
    ASSERT_EQ(log.Lines().size(), 1u);
    const std::string& line = log.Lines()[0];
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\x1b'), std::string::npos);
    // The newline byte must appear as the four characters \x0a, which keeps the forged text on the
    // same log line.
    EXPECT_NE(line.find("x\\x0a[error] forged line\\x1b[2J"), std::string::npos) << line;
}

TEST_F(OpenUrlTest, OpenerFailureIsReported) {
    openerResult = false;
    EXPECT_FALSE(Application::OpenURL("https://example.com"));
    // One recorded call shows that the false came from the opener and not from a refusal.
    EXPECT_EQ(opened.size(), 1u);
}

TEST(ApplicationFacts, ReachabilityIsASettingUnlessAProbeAnswers) {
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    EXPECT_EQ(Application::InternetReachability(), NetworkReachability::NotReachable);
    int probes = 0;
    Application::SetReachabilityProbe([&probes] {
        ++probes;
        return NetworkReachability::ReachableViaCarrierDataNetwork;
    });
    EXPECT_EQ(Application::InternetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(Application::InternetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(probes, 2) << "asked each time, never cached";
    // Removing the probe brings back the stored NotReachable, and also drops the lambda's
    // reference to the local counter.
    Application::SetReachabilityProbe(nullptr);
    EXPECT_EQ(Application::InternetReachability(), NetworkReachability::NotReachable);
    Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
}

TEST(ApplicationFacts, TargetFrameRateReachesTheRunningEngine) {
    // The engine exists before the rate is set, so the setter has to update a live engine.
    eng::Engine engine;
    Application::SetTargetFrameRate(60);
    EXPECT_EQ(Application::TargetFrameRate(), 60);
    EXPECT_EQ(engine.time.targetFrameRate, 60);
    Application::SetTargetFrameRate(0);
    EXPECT_EQ(Application::TargetFrameRate(), -1) << "zero or less means the platform's own rate";
    EXPECT_EQ(engine.time.targetFrameRate, -1);
}

} // namespace
