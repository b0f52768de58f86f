/*
 * Keeps the application-wide facts and platform hooks in one lazily built record that the static
 * methods read and write. Hooks take precedence where they are set: a probe overrides the stored
 * reachability, and an opener replaces the spawned browser. A link is checked character by
 * character and then by its parts before it reaches either way of opening it.
 */
#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include <cstdio>
#include <cstring>
#if !defined(__EMSCRIPTEN__)
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
extern char** environ;
#endif

#ifndef SB_APP_VERSION
#define SB_APP_VERSION "0.0.0"
#endif

namespace eng {

namespace {

struct Facts {
    std::string version = SB_APP_VERSION;
    std::string identifier;
    std::string graphicsDeviceName;
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    Application::ReachabilityProbe probe;
    int targetFrameRate = -1;
    Application::UrlOpener opener;
    Application::Vibrator vibrator;
};

// A function-local static is built on first use, so setters work even when called during the
// start-up of other static objects.
Facts& F() {
    static Facts facts;
    return facts;
}

// In bytes; a link of exactly this length is still accepted.
constexpr size_t kMaxUrlLength = 8192;

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// RFC 3986 unreserved, reserved and '%' (checked separately).
bool IsUriChar(char c) {
    // strchr also finds the terminating zero of its string, so a zero byte has to be excluded
    // first.
    return IsAlpha(c) || IsDigit(c) || (c != '\0' && std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr);
}

// The second argument must already be in lower case. Only ASCII letters are folded, independent of
// the locale.
bool EqualsLower(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char c = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != lower[i]) return false;
    }
    return true;
}

// Refused links come from outside: show their bytes without letting them shape the log.
std::string Printable(std::string_view text) {
    std::string out;
    // The limit applies to input bytes; an escaped byte takes four characters, so the output can
    // be longer than 200.
    const size_t shown = text.size() < 200 ? text.size() : 200;
    for (size_t i = 0; i < shown; ++i) {
        // Unsigned, so that bytes from 0x80 up compare and print as 128 to 255 where char is
        // signed. A line feed comes out as \x0a.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (shown < text.size()) out += "...";
    return out;
}

bool SpawnBrowser(const std::string& url) {
#if defined(__EMSCRIPTEN__)
    (void)url;
    Log::Error("OpenURL: no link opener on this platform");
    return false;
#else
    char program[] = "xdg-open";
    // The argument vector needs writable char pointers, so the link is copied into a local string
    // that outlives the spawn call.
    std::string arg = url;
    char* argv[] = {program, arg.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so the message is built from err and not from
    // errno.
    const int err = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (err != 0) {
        Log::Error(std::string("OpenURL: cannot start xdg-open: ") + std::strerror(err));
        return false;
    }
    // Reap it so no zombie is left behind.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    // True means that the program was started, not that it managed to open the link.
    return true;
#endif
}

} // namespace

const std::string& Application::Version() { return F().version; }
void Application::SetVersion(std::string value) { F().version = std::move(value); }
const std::string& Application::Identifier() { return F().identifier; }
void Application::SetIdentifier(std::string value) { F().identifier = std::move(value); }
const std::string& Application::GraphicsDeviceName() { return F().graphicsDeviceName; }
void Application::SetGraphicsDeviceName(std::string value) { F().graphicsDeviceName = std::move(value); }

NetworkReachability Application::InternetReachability() {
    const Facts& f = F();
    return f.probe ? f.probe() : f.reachability;
}
void Application::SetInternetReachability(NetworkReachability value) { F().reachability = value; }
void Application::SetReachabilityProbe(ReachabilityProbe probe) { F().probe = std::move(probe); }

int Application::TargetFrameRate() { return F().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) {
    // Zero and negative rates all become -1, the value for the platform's own rate.
    if (fps <= 0) fps = -1;
    F().targetFrameRate = fps;
    // Without a current engine the rate is only stored here, and this method does not apply it to
    // one created later.
    if (Engine::HasCurrent()) Engine::Current().time.targetFrameRate = fps;
}

bool Application::IsOpenableUrl(std::string_view url) {
    if (url.empty() || url.size() > kMaxUrlLength) return false;
    for (size_t i = 0; i < url.size(); ++i) {
        if (!IsUriChar(url[i])) return false;
        // Both digits must lie inside the link: one ending in "%2" is refused before anything past
        // its end is read.
        if (url[i] == '%' && (i + 2 >= url.size() || !IsHex(url[i + 1]) || !IsHex(url[i + 2]))) return false;
    }
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view scheme = url.substr(0, colon);
    if (!EqualsLower(scheme, "http") && !EqualsLower(scheme, "https")) return false;
    const std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return false;
    // The authority ends at the first slash, question mark or hash. If there is none, npos - 2 is
    // still a huge count, which substr clamps to the end of the text.
    std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    // Drops user information up to the last @, so "u@host:80" leaves "host:80".
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    // A bracketed IPv6 host contains colons itself, so it is cut at the bracket: "[::1]:80" gives
    // "::1". Cutting at the first colon would lose it.
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        if (close == std::string_view::npos) return false;
        host = host.substr(1, close - 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    // A port alone, as in ":80", leaves no host and is refused.
    return !host.empty();
}

// The check comes before the choice of opener, so a custom opener also receives only links that
// passed it.
bool Application::OpenURL(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        Log::Warning("OpenURL: refused link \"" + Printable(url) + "\" (only http and https links are opened)");
        return false;
    }
    const std::string link(url);
    if (F().opener) return F().opener(link);
    return SpawnBrowser(link);
}

Application::UrlOpener Application::SetUrlOpener(UrlOpener opener) {
    // The old hook is handed back so that a caller can put it back afterwards.
    UrlOpener previous = std::move(F().opener);
    F().opener = std::move(opener);
    return previous;
}

bool Application::Vibrate(int milliseconds) {
    if (!F().vibrator) return false;
    // Negative durations are passed on as 0, which stops the motor.
    F().vibrator(milliseconds > 0 ? milliseconds : 0);
    return true;
}

bool Application::HasVibrator() { return static_cast<bool>(F().vibrator); }

Application::Vibrator Application::SetVibrator(Vibrator vibrator) {
    Vibrator previous = std::move(F().vibrator);
    F().vibrator = std::move(vibrator);
    return previous;
}

} // namespace eng
