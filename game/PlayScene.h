#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include <array>
#include <memory>
#include <string>

namespace eng {
class Button;
class Camera;
class Canvas;
class Engine;
class GameObject;
class InputField;
} // namespace eng

class AdTestPanel;
class FirstLevelHint;
class GalleryPanel;
class LevelCollection;
class LoadingController;
class PlayUIController;
class RatePopup;
class Script;
class SettingsUIController;
class SkinPopup;

// The play scene as an editor would author it, assembled in code in one place:
// it creates the objects, sets the fields and wires the references. The scene
// root carries this component, which keeps handles on the controls a test or
// the scripted player presses and toggles the developer overlay (F1).
class PlayScene : public eng::Component {
public:
    struct Settings {
        // The level catalogue, read once by Load; the scene does not start without one.
        std::shared_ptr<const LevelCollection> levels;
        bool debugOverlay = false; // the level-jump overlay shows from the start
        std::string storePageLink; // empty: the rating popup's default https page
        bool startServices = true; // ad manager and analytics dispatch
    };

    // Reads content/levels/catalogue.json (or the given file). False, with the
    // faults in `error`, when no level reads; a level that does not read is
    // logged and skipped.
    static bool LoadLevels(const std::string& cataloguePath, Settings& settings, std::string& error);

    // Registers the scene as the engine's first scene (so a level jump reloads
    // it) and loads it at the end of the next frame.
    static void Register(eng::Engine& engine, Settings settings);
    // Builds the scene now in the current engine.
    static PlayScene* Build(eng::Engine& engine, const Settings& settings);
    // The scene root of the loaded play scene, or nullptr.
    static PlayScene* Find(eng::Engine& engine);

    Settings settings;
    eng::Ref<Script> script;
    eng::Ref<PlayUIController> playUI;
    eng::Ref<RatePopup> ratePopup;
    eng::Ref<LoadingController> loading;
    eng::Ref<eng::Camera> mainCamera;
    eng::Ref<eng::Camera> uiCamera;
    eng::Ref<eng::Canvas> canvas;
    std::array<eng::Ref<eng::Button>, 3> colorButtons;
    eng::Ref<eng::Button> doneButton;
    eng::Ref<eng::Button> nextButton;
    eng::Ref<eng::Button> replayButton;
    eng::Ref<eng::Button> backButton;
    std::array<eng::Ref<eng::Button>, 5> starButtons;
    eng::Ref<eng::Button> rateSubmitButton;
    eng::Ref<eng::Button> rateLaterButton;
    eng::Ref<eng::GameObject> debugOverlay;
    eng::Ref<eng::InputField> levelField;
    eng::Ref<eng::Button> levelJumpButton;
    eng::Ref<AdTestPanel> adPanel;
    eng::Ref<SettingsUIController> settingsPanel;
    eng::Ref<SkinPopup> skinPopup;
    eng::Ref<eng::Button> settingsButton;
    eng::Ref<eng::Button> skinButton;
    eng::Ref<GalleryPanel> galleryPanel;
    eng::Ref<eng::Button> galleryButton;
    eng::Ref<FirstLevelHint> hint;

    void SetDebugOverlayVisible(bool visible);
    bool IsDebugOverlayVisible() const;

    void Update() override;

private:
    bool firstFrameDone = false;
};
