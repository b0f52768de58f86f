#pragma once
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/ui/Color32.h"

namespace eng {

// One corner of an interface graphic, in the graphic's own rectangle space
// (canvas units, origin at the rectangle's pivot).
struct UIVertex {
    Vec3 position{};
    Color32 color{};
    Vec2 uv0{};
};

} // namespace eng
