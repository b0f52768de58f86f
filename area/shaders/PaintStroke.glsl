// Paint stroke pieces: a square cap behind the start (u 0..0.499), the body
// (u 0.499..0.501) and a square cap past the end (u 0.501..1), v 0..1 across.
// The caps are cut round and the rim is soft, in "_Color".
// With BAKE defined the vertices are level positions drawn into the area's
// paint texture: "_CenterSize" = (cx, cy, sx, sy) maps p to clip (p - c) / s * 2.
#ifdef VERTEX
#ifdef BAKE
uniform vec4 _CenterSize;
void main() {
    v_UV = a_UV;
    v_Color = a_Color;
    vec2 p = sb_WorldPosition().xy;
    gl_Position = vec4((p - _CenterSize.xy) / _CenterSize.zw * 2.0, 0.0, 1.0);
}
#else
void main() { sb_Standard(); }
#endif
#endif

#ifdef FRAGMENT
uniform vec4 _Color;

const float kCapEnd = 0.499;
const float kCapStart = 0.501;
const float kSoftness = 0.18; // share of the half-width that fades out

void main() {
    float y = (v_UV.y - 0.5) * 2.0;
    float x = 0.0;
    if (v_UV.x < kCapEnd) x = 1.0 - v_UV.x / kCapEnd;
    else if (v_UV.x > kCapStart) x = (v_UV.x - kCapStart) / (1.0 - kCapStart);
    float r = length(vec2(x, y));
    float w = max(fwidth(r), 1e-5);
    float coverage = 1.0 - smoothstep(1.0 - kSoftness - w, 1.0, r);
    vec4 c = _Color * v_Color;
    o_Color = vec4(c.rgb, c.a * coverage * sb_Opacity);
}
#endif
