/*
 * Scales its object by camera size over reference size: 100 against 50 gives 2.
 */
#include "presentation/ViewScaler.h"
#include "engine/render/Camera.h"

void ViewScaler::Apply() {
    const eng::Camera* cam = camera.Get();
    // Without a camera or a positive reference, the last scale stays.
    if (!cam || referenceSize <= 0.0f) return;
    const float s = cam->orthographicSize / referenceSize;
    transform().localScale = {s, s, 1.0f};
}
