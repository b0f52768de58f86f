#pragma once
#include <functional>
#include <memory>
#include <string>

namespace eng {

class Engine;
class WebInputMapper;

// The page's side of the engine (web build only): a WebGL2 context on the
// full-page canvas sized to the screen in device pixels, the engine with the
// GL, Web Audio and localStorage pieces, touch and mouse input, visibility as
// the pause notice and leaving the page as the quit notice, links in a new
// tab, vibration, and one Engine::Frame per animation frame. A lost WebGL
// context stops the frames until the browser gives it back; then every GL
// object is made again from the engine's own data. One per page; it
// lives as long as the page.
class WebHost {
public:
    using SceneSetup = std::function<void(Engine&)>;

    static WebHost& Get();

    // Starts the page's frames. False, with the reason shown on the page,
    // when WebGL2 cannot start.
    bool Start(const SceneSetup& setup, const std::string& canvasSelector = "#canvas");

    // The page state query (see PlayStateReport).
    const std::string& StateJson();
    void SetHidden(bool hidden);
    // The page's own notice over the game ("turn your phone"): a pause.
    void SetCovered(bool covered);
    void ContextLost();
    void ContextRestored();
    void PageHide();
    void PageShow();
    void Resize();
    void RunFrame();
    WebInputMapper* Mapper();
    // Page (client) coordinates to the canvas's.
    void FromPage(double& x, double& y) const;

    // Shows a line over the page (start-up failures).
    static void ShowError(const std::string& message);
    // Notes the page time of a start-up step in window.sbTimes (the figures).
    static void Mark(const char* name);

private:
    WebHost();
    void UpdateLoop();
    ~WebHost();
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace eng
