#pragma once
#include "engine/ui/UIVertex.h"
#include <vector>

namespace eng {

// Implemented by a component that reshapes or recolours the geometry of the
// graphic on its own object. Each time the graphic rebuilds its mesh, the
// vertices pass through ModifyMesh of every such component that is enabled, in
// component order (among the object's first 32 components). Vertices come in
// quads of four (lower-left, upper-left, upper-right, lower-right); a modifier
// may change them or append whole quads.
// The graphic rebuilds when its modifiers are enabled or disabled; anything else
// a modifier depends on must call Graphic::SetVerticesDirty().
class MeshModifier {
public:
    virtual ~MeshModifier() = default;
    virtual void ModifyMesh(std::vector<UIVertex>& vertices) = 0;
};

} // namespace eng
