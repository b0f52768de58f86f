#pragma once

namespace eng {

class Engine;
class WebInputMapper;

// The page's visibility and leaving as the engine's notices. Hidden is the
// pause notice (and the fingers on the screen let go); visible again ends the
// pause. Covered (the page's own notice over the game, such as "turn your
// phone") pauses the same way; the game goes on once neither holds. Leaving the page (pagehide, whether or not it goes
// to the back-forward cache) is the quit notice. A repeated state is no news, so the player's record is written once
// per change; a page shown again from the cache can quit again later.
class WebPageLifecycle {
public:
    WebPageLifecycle(Engine& engine, WebInputMapper& mapper);

    void SetHidden(bool hidden);
    void SetCovered(bool covered);
    void PageHide();
    void PageShow();

    bool Hidden() const { return hidden; }
    bool Covered() const { return covered; }
    // Hidden or covered: the game is told to pause and the page draws nothing.
    bool Paused() const { return paused; }
    bool Left() const { return left; }

private:
    Engine& engine;
    WebInputMapper& mapper;
    void Update();

    bool hidden = false;
    bool covered = false;
    bool paused = false;
    bool left = false;
};

} // namespace eng
