#pragma once
#include "engine/core/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "widgets/HSVColor.h"
#include <functional>

class HChannelSlider;
class SVChannelPicker;

// Joins the hue slider and the saturation/value square into one colour and
// converts between RGB and HSV.
class ColorPicker : public eng::Component {
public:
    eng::Ref<SVChannelPicker> svChannel;
    eng::Ref<HChannelSlider> hChannel;
    eng::Color color{0.0f, 0.0f, 0.0f, 0.0f};
    std::function<void(eng::Color)> OnColorChanged;
    bool shouldUpdateColor = true;
    bool isInitialized = false;

    eng::Color Color() const { return color; }
    // Moves both handles to the colour (alpha is dropped) and reports the
    // final colour once.
    void SetColor(eng::Color value);

    // Wires and initialises the two parts on the first call only.
    void EnsureInitialized();
    // Computes the colour from the handles and reports it.
    void UpdateColor();

    // Channels quantised to 0..255 (truncated), alpha ignored.
    static HSVColor ConvertRgbToHsv(eng::Color color);
    // Red, green and blue in 0..255.
    static HSVColor ConvertRgbToHsv(double r, double g, double b);
    // h in degrees, s and v in 0..1; alpha passes through.
    static eng::Color ConvertHsvToRgb(double h, double s, double v, double alpha);

    void Start() override;

private:
    void OnHueChanged();
};
