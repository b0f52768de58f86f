/*
 * Turns the command line into a DesktopOptions in one pass from left to right. Options with values
 * pull the following words through a helper that moves the loop's own index, and numbers go
 * through converters that check the range. Results gather in a local object, so the caller's out
 * is written only once the whole line has been accepted.
 */
#include "platform/desktop/DesktopOptions.h"
#include <cerrno>
#include <cstdlib>

namespace eng {

namespace {

// Accepts the text only if strtol consumed the whole of it: "12x" stops at the x and is refused.
// errno is cleared first because strtol sets it on overflow but does not reset it on success. On
// failure out keeps its value.
bool ToInt(const std::string& text, int lo, int hi, int& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

bool ToFloat(const std::string& text, float lo, float hi, float& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // The range test is written as a negation so that "nan", which strtof accepts, is refused too:
    // NaN fails both comparisons.
    if (errno != 0 || *end != '\0' || !(v >= lo && v <= hi)) return false;
    out = v;
    return true;
}

} // namespace

bool DesktopOptions::Parse(int argc, char** argv, DesktopOptions& out, std::string& error) {
    std::vector<std::string> args;
    // Starts at 1 because argv[0] is the program's name.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return Parse(args, out, error);
}

bool DesktopOptions::Parse(const std::vector<std::string>& args, DesktopOptions& out, std::string& error) {
    DesktopOptions o;
    auto fail = [&](std::string why) {
        error = std::move(why);
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs " + what;
                return nullptr;
            }
            // Moving i here keeps the loop from reading the value as an option. The next word is
            // taken whatever it looks like, so "--screenshot --demo" names a file "--demo". The
            // reference a still means the option, which the error texts rely on.
            return &args[++i];
        };
        if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad option later in the line still fails.
            o.help = true;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--gallery") {
            o.gallery = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--no-audio") {
            o.audio = false;
        } else if (a == "--frames") {
            const std::string* v = value("a frame count");
            if (!v) return false;
            if (!ToInt(*v, 1, 10000000, o.frames))
                return fail("--frames wants a whole number from 1, not '" + *v + "'");
        } else if (a == "--screenshot") {
            const std::string* v = value("a PNG path");
            if (!v) return false;
            if (v->empty()) return fail("--screenshot wants a path");
            o.screenshot = *v;
        } else if (a == "--shots-every") {
            const std::string* n = value("a frame count and a folder");
            if (!n) return false;
            if (!ToInt(*n, 1, 10000000, o.shotsEvery))
                return fail("--shots-every wants a whole number from 1, not '" + *n + "'");
            // The second call to the helper: for "--shots-every 10 out" the index moves on twice,
            // past "10" and then "out".
            const std::string* dir = value("a folder");
            if (!dir) return false;
            if (dir->empty()) return fail("--shots-every wants a folder");
            o.shotsDir = *dir;
        } else if (a == "--size") {
            const std::string* v = value("WIDTHxHEIGHT");
            if (!v) return false;
            // Splits at the first x: "800x600" gives "800" and "600". In "800x600x2" the second
            // part is "600x2", which ToInt refuses.
            const size_t x = v->find('x');
            if (x == std::string::npos || !ToInt(v->substr(0, x), 64, 8192, o.width) ||
                !ToInt(v->substr(x + 1), 64, 8192, o.height))
                return fail("--size wants WIDTHxHEIGHT between 64 and 8192, not '" + *v + "'");
        } else if (a == "--dt") {
            const std::string* v = value("seconds");
            if (!v) return false;
            if (!ToFloat(*v, 0.0001f, 1.0f, o.fixedDeltaTime))
                return fail("--dt wants seconds between 0.0001 and 1, not '" + *v + "'");
        } else {
            error = "unknown option '" + a + "'";
            return false;
        }
    }
    // Checked after the loop, so the order of the two options does not matter.
    if (o.demo && o.gallery) return fail("--demo and --gallery each pick the scene; give one");
    out = o;
    return true;
}

std::string DesktopOptions::Usage(const std::string& program) {
    return "usage: " + program +
           " [--demo | --gallery] [--headless] [--frames N] [--screenshot PATH] [--shots-every N DIR]\n"
           "       [--size WIDTHxHEIGHT] [--dt SECONDS] [--no-audio]\n"
           "  --gallery         show the widget gallery instead of the game\n"
           "  --headless        render offscreen with a fixed frame time (also chosen when there is no display)\n"
           "  --frames N        stop after N frames\n"
           "  --screenshot PATH write the last frame as a PNG\n"
           "  --shots-every N DIR  write every Nth frame as DIR/frame_NNNNNN.png\n"
           "  --size WxH        window size in points (default 540x960)\n"
           "  --dt SECONDS      headless frame time (default 1/60)\n"
           "  --no-audio        keep the silent audio backend\n";
}

} // namespace eng
