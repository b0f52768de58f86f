/*
 * Checks how network reachability is derived from the kernel's IPv4 and IPv6 route tables. The
 * first test feeds hand-written table text and a made-up set of running interfaces to FromRoutes,
 * so it does not depend on the host. The second runs the real Probe in a forked child with an
 * empty network namespace, and the third installs Probe as the Application's source.
 */
#include "engine/app/Application.h"
#include "engine/app/SystemReachability.h"
#include <gtest/gtest.h>
#include <sched.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using eng::NetworkReachability;
using eng::SystemReachability;

namespace {

const char* kHeader4 = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// A default route (destination and mask 0, flags UP|GATEWAY) and a local one.
std::string Default4(const std::string& iface, const char* flags = "0003") {
    // Passing 0002 as flags clears the UP bit and leaves GATEWAY, which gives a default route that
    // must not count.
    return iface + "\t00000000\t010200C0\t" + flags + "\t0\t0\t0\t00000000\t0\t0\t0\n";
}
std::string Local4(const std::string& iface) {
    // The destination and mask are not zero and the flags hold UP without GATEWAY, so this route
    // leads no further than the local network.
    return iface + "\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
}
std::string Default6(const std::string& iface) {
    return "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fd000000000000000000000000000001 "
           "00000400 00000010 00000000 00000003     " +
           iface + "\n";
}
// The loopback's unreachable default that every kernel lists.
const std::string kLoopback6 = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                               "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";

TEST(SystemReachability, NeedsAnInterfaceOtherThanLoopbackUpWithADefaultRoute) {
    struct Case {
        const char* name;
        std::string ipv4, ipv6;
        // Interfaces reported as running. This is separate from the flags in the table: wlan0 may
        // have a route marked UP and still be missing here.
        std::set<std::string> up;
        NetworkReachability expected;
    };
    // When both kinds of default route exist, the local network wins over mobile broadband. In the
    // garbage case x counts as running, so a bare name without route fields must not pass for a
    // route.
    const Case cases[] = {
        {"ethernet",
         kHeader4 + Default4("eth0") + Local4("eth0"),
         kLoopback6,
         {"eth0", "lo"},
         NetworkReachability::ReachableViaLocalAreaNetwork},
        {"nothing_but_loopback", kHeader4, kLoopback6, {"lo"}, NetworkReachability::NotReachable},
        {"local_routes_only", kHeader4 + Local4("eth0"), kLoopback6, {"eth0", "lo"}, NetworkReachability::NotReachable},
        {"default_route_on_a_down_link", kHeader4 + Default4("wlan0"), "", {"lo"}, NetworkReachability::NotReachable},
        {"default_route_not_up", kHeader4 + Default4("eth0", "0002"), "", {"eth0"}, NetworkReachability::NotReachable},
        {"ipv6_only",
         kHeader4,
         Default6("wlp2s0") + kLoopback6,
         {"wlp2s0"},
         NetworkReachability::ReachableViaLocalAreaNetwork},
        {"mobile_broadband",
         kHeader4 + Default4("wwan0"),
         "",
         {"wwan0"},
         NetworkReachability::ReachableViaCarrierDataNetwork},
        {"broadband_and_wifi",
         kHeader4 + Default4("wwan0") + Default4("wlan0"),
         "",
         {"wwan0", "wlan0"},
         NetworkReachability::ReachableViaLocalAreaNetwork},
        {"empty_tables", "", "", {}, NetworkReachability::NotReachable},
        {"garbage", "x\n\n\t\t\nIface\n", "zz 1\n", {"x"}, NetworkReachability::NotReachable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemReachability::FromRoutes(c.ipv4, c.ipv6,
                                                 [&](std::string_view i) { return c.up.count(std::string(i)) > 0; }),
                  c.expected);
    }
}

// In a network namespace of its own a process has only a loopback that is
// down: the real probe must say there is no way out. Needs the right to make
// namespaces (root in CI); skipped without it.
TEST(SystemReachability, AProcessWithoutANetworkIsNotReachable) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // unshare changes the whole calling process, so a child does it and the test runner keeps its
    // network.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        // One byte carries the result: s when no namespace could be made, n for not reachable, y
        // for reachable. The child leaves through _exit, so the runner's exit handlers do not run
        // twice.
        char answer = 's';
        if (::unshare(CLONE_NEWNET) == 0)
            answer = SystemReachability::Probe() == NetworkReachability::NotReachable ? 'n' : 'y';
        (void)!::write(fds[1], &answer, 1);
        ::_exit(0);
    }
    ::close(fds[1]);
    char answer = 0;
    // The parent has closed its own write end, so a child that dies without answering gives a read
    // of 0 instead of blocking forever.
    const ssize_t n = ::read(fds[0], &answer, 1);
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    // Checked only after the pipe is closed and the child reaped, so a failure leaves neither
    // behind.
    ASSERT_EQ(n, 1);
    if (answer == 's') GTEST_SKIP() << "no right to make a network namespace here";
    EXPECT_EQ(answer, 'n');
}

TEST(SystemReachability, AnsweringAsTheApplicationsProbe) {
    eng::Application::SetReachabilityProbe(SystemReachability::Probe);
    // Compares two live answers instead of expecting a fixed one, so the test holds with or
    // without a network.
    EXPECT_EQ(eng::Application::InternetReachability(), SystemReachability::Probe());
    eng::Application::SetReachabilityProbe(nullptr);
}

} // namespace
