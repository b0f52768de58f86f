/*
 * Judges network reachability from local state alone, without sending anything. Outside
 * Emscripten, Probe passes the text of the kernel's IPv4 and IPv6 route tables to FromRoutes,
 * which picks the default routes that are up and asks a callback about the interface of each.
 * Taking text and a callback keeps FromRoutes itself free of file access. Under Emscripten, Probe
 * asks the browser instead and does not go through FromRoutes.
 */
#include "engine/app/SystemReachability.h"
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

namespace eng {

namespace {

// The returned views point into line's text, so that text must outlive them. A run of spaces and
// tabs counts as one separator.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t p = 0;
    while (p < line.size()) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        const size_t start = p;
        while (p < line.size() && line[p] != ' ' && line[p] != '\t') ++p;
        // After trailing blanks start equals line.size(), and this test keeps an empty word from
        // being added.
        if (p > start) out.push_back(line.substr(start, p - start));
    }
    return out;
}

// A last line without a newline is still passed on: end becomes text.size(), and p then steps past
// it to finish the loop. Empty text never calls f.
template <class F>
void EachLine(std::string_view text, F&& f) {
    size_t p = 0;
    while (p < text.size()) {
        size_t end = text.find('\n', p);
        if (end == std::string_view::npos) end = text.size();
        f(text.substr(p, end - p));
        p = end + 1;
    }
}

// The whole word must parse: "0003" gives 3, while "3x" gives 0. The copy is there because strtoul
// needs a terminated string, which a view does not promise.
unsigned long Hex(std::string_view word) {
    const std::string s(word);
    char* end = nullptr;
    const unsigned long v = std::strtoul(s.c_str(), &end, 16);
    return end && *end == '\0' ? v : 0;
}

constexpr unsigned long kRouteUp = 0x1; // RTF_UP

#if !defined(__EMSCRIPTEN__)
// Reads to the end of the stream instead of asking for a size first, since files under /proc
// report size 0. A file that cannot be opened gives an empty string, which the callers take as no
// routes or an interface that is down.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Switched on (IFF_UP in flags) and with its link not down (operstate "up",
// or "unknown" as tunnels and some virtual links report).
bool InterfaceUp(std::string_view name) {
    // The name becomes one path component below, so names that would lead out of its folder are
    // refused.
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") return false;
    const std::string folder = "/sys/class/net/" + std::string(name) + "/";
    const std::string flags = ReadFile(folder + "flags");
    char* end = nullptr;
    // Hex() would not do here, because it rejects the newline that ends the file. "0x1003"
    // followed by a newline parses to 0x1003, whose lowest bit is set.
    const unsigned long v = std::strtoul(flags.c_str(), &end, 16);
    // end still at the start means no digits were read, as with a missing file.
    if (end == flags.c_str() || !(v & 0x1)) return false;
    std::string state = ReadFile(folder + "operstate");
    while (!state.empty() && (state.back() == '\n' || state.back() == ' ')) state.pop_back();
    return state == "up" || state == "unknown";
}
#endif

} // namespace

NetworkReachability SystemReachability::FromRoutes(std::string_view ipv4Routes, std::string_view ipv6Routes,
                                                   const std::function<bool(std::string_view)>& interfaceUp) {
    NetworkReachability found = NetworkReachability::NotReachable;
    auto consider = [&](std::string_view iface) {
        if (iface == "lo" || !interfaceUp(iface)) return;
        const bool carrier = iface.substr(0, 4) == "wwan" || iface.substr(0, 3) == "rmn" || iface.substr(0, 3) == "ccm";
        // A non-carrier interface overwrites whatever was found, and a carrier one only replaces
        // NotReachable, so the result does not depend on route order: wwan0 and eth0 give the
        // local network either way round.
        if (!carrier) found = NetworkReachability::ReachableViaLocalAreaNetwork;
        else if (found == NetworkReachability::NotReachable) found = NetworkReachability::ReachableViaCarrierDataNetwork;
    };
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...: a default route has destination and mask 0.
    EachLine(ipv4Routes, [&](std::string_view line) {
        const auto w = Words(line);
        // The mask is word 7, so eight words are needed. The title row starts with "Iface" and is
        // skipped.
        if (w.size() < 8 || w[0] == "Iface") return;
        if (w[1] == "00000000" && Hex(w[7]) == 0 && (Hex(w[3]) & kRouteUp)) consider(w[0]);
    });
    // dest prefixlen src srclen nexthop metric refcnt use flags iface: a default route is ::/0.
    EachLine(ipv6Routes, [&](std::string_view line) {
        const auto w = Words(line);
        if (w.size() < 10) return;
        // The table spells ::/0 as 32 zero digits and the prefix length "00", with the interface
        // in the last column.
        if (w[0] == std::string(32, '0') && w[1] == "00" && (Hex(w[8]) & kRouteUp)) consider(w[9]);
    });
    return found;
}

#if defined(__EMSCRIPTEN__)

// Read on every call (cheap); the events only log changes.
EM_JS(int, sb_navigator_online, (), {
    if (!Module.sbOnlineWatched) {
        // Set before the listeners are added, so a failure there is not tried again on each call.
        Module.sbOnlineWatched = true;
        try {
            window.addEventListener('online', function() { console.log('network: online'); });
            window.addEventListener('offline', function() { console.log('network: offline'); });
        } catch (e) {
        }
    }
    try {
        // Only an explicit false counts as offline; a missing navigator or property reads as
        // online.
        return (typeof navigator === 'undefined' || navigator.onLine !== false) ? 1 : 0;
    } catch (e) {
        return 1;
    }
});

NetworkReachability SystemReachability::Probe() {
    return sb_navigator_online() ? NetworkReachability::ReachableViaLocalAreaNetwork
                                 : NetworkReachability::NotReachable;
}

#else

NetworkReachability SystemReachability::Probe() {
    return FromRoutes(ReadFile("/proc/net/route"), ReadFile("/proc/net/ipv6_route"), InterfaceUp);
}

#endif

} // namespace eng
