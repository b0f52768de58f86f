#pragma once
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"
#include <memory>

namespace eng {

// Holds the mesh a MeshRenderer on the same object draws.
class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> mesh;
};

} // namespace eng
