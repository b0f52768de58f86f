#pragma once
#include "engine/app/NetworkReachability.h"
#include <functional>
#include <string>
#include <string_view>

namespace eng {

// Facts about the running application, set by the platform at start (and by
// the renderer for the device name). Main thread only.
class Application {
public:
    // Version text ("0.1.0"); defaults to the project version of the build.
    static const std::string& Version();
    static void SetVersion(std::string value);
    // Package identifier ("com.example.game"); empty until the platform sets it.
    static const std::string& Identifier();
    static void SetIdentifier(std::string value);
    // Name of the graphics processor; empty until the renderer sets it.
    static const std::string& GraphicsDeviceName();
    static void SetGraphicsDeviceName(std::string value);

    // The probe, when one is set, answers; otherwise the setting does
    // (ReachableViaLocalAreaNetwork until changed).
    static NetworkReachability InternetReachability();
    static void SetInternetReachability(NetworkReachability value);
    using ReachabilityProbe = std::function<NetworkReachability()>;
    static void SetReachabilityProbe(ReachabilityProbe probe);

    // Frames per second the platform aims for; -1 means the platform's own
    // rate. Setting it also sets the current engine's time.targetFrameRate.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);

    // Opens an http or https link in the system browser. Anything else (other
    // schemes, spaces, control or non-ASCII bytes, characters outside RFC 3986)
    // is refused with a log line. Never goes through a shell: the opener hook
    // when set (web, tests), else xdg-open spawned with an argument vector.
    // True when the link was handed over.
    static bool OpenURL(std::string_view url);
    static bool IsOpenableUrl(std::string_view url);
    using UrlOpener = std::function<bool(const std::string& url)>;
    // Replaces the opener; returns the previous one. Empty restores xdg-open.
    static UrlOpener SetUrlOpener(UrlOpener opener);

    // Runs the device's vibration motor for the milliseconds given (0 stops
    // it) through the platform's hook (navigator.vibrate on the web). False
    // when the platform has no motor to drive.
    static bool Vibrate(int milliseconds);
    static bool HasVibrator();
    using Vibrator = std::function<void(int milliseconds)>;
    // Replaces the hook; returns the previous one. Empty: no motor.
    static Vibrator SetVibrator(Vibrator vibrator);
};

} // namespace eng
