#pragma once
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Ref.h"

namespace eng {

// Draws the mesh of the MeshFilter on its object.
class MeshRenderer : public Renderer {
public:
    const Mesh* DrawMesh() override {
        MeshFilter* f = filter.Get(); // looked up once a frame: drawing asks every frame
        if (!f) {
            filter.Reset(gameObject().GetComponent<MeshFilter>());
            f = filter.Get();
        }
        return f ? f->mesh.get() : nullptr;
    }

private:
    Ref<MeshFilter> filter;
};

} // namespace eng
