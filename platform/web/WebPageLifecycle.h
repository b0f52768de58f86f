#pragma once

namespace eng {

class Engine;
class WebInputMapper;

// The page's visibility and leaving as the engine's notices. Hidden is the
// pause notice (and the fingers on the screen let go); visible again ends the
// pause; leaving the page (pagehide, whether or not it goes to the
// back-forward cache) is the quit notice. A repeated state is no news, so the
// player's record is written once per change; a page shown again from the
// cache can quit again later.
class WebPageLifecycle {
public:
    WebPageLifecycle(Engine& engine, WebInputMapper& mapper);

    void SetHidden(bool hidden);
    void PageHide();
    void PageShow();

    bool Hidden() const { return hidden; }
    bool Left() const { return left; }

private:
    Engine& engine;
    WebInputMapper& mapper;
    bool hidden = false;
    bool left = false;
};

} // namespace eng
