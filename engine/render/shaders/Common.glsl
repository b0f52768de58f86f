// Put in front of every program's source, after the version line and the
// stage define (VERTEX or FRAGMENT). Vertex inputs sit at fixed locations so
// one vertex array per mesh serves every program.
uniform mat4 sb_ViewProj; // camera view-projection; identity for immediate drawing
uniform mat4 sb_Model;    // object to world
uniform float sb_Opacity; // canvas-group opacity, multiplies the output alpha

#ifdef VERTEX
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec2 a_UV;
layout(location = 2) in vec4 a_Color; // white when the mesh has no colours
out vec2 v_UV;
out vec4 v_Color;

vec4 sb_WorldPosition() { return sb_Model * vec4(a_Position, 1.0); }

void sb_Standard() {
    v_UV = a_UV;
    v_Color = a_Color;
    gl_Position = sb_ViewProj * sb_WorldPosition();
}
#endif

#ifdef FRAGMENT
in vec2 v_UV;
in vec4 v_Color;
out vec4 o_Color;

// Coverage at distance d inside an edge (in the units of d): 0 on the edge,
// full 1.5 pixels in. The ramp lies inside the geometry, where pixels are drawn.
float sb_EdgeCoverage(float d) {
    float w = max(fwidth(d) * 1.5, 1e-5);
    return clamp(d / w, 0.0, 1.0);
}
#endif
