// A line ribbon (u along the line 0..1, v across it) tinted by "_Color" with
// soft edges across v. With REVEAL defined only the part where u does not
// exceed "_DrawUVDistance" shows: 0 shows nothing, 1 or more the whole line.
// "_MainTex" (white when unset) lets sprites that share the material, such as
// a stroke's end dots, keep their own shape.
#ifdef VERTEX
void main() { sb_Standard(); }
#endif

#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Color;
#ifdef REVEAL
uniform float _DrawUVDistance;
#endif

void main() {
#ifdef REVEAL
    if (v_UV.x > _DrawUVDistance || _DrawUVDistance <= 0.0) discard;
#endif
    float across = min(v_UV.y, 1.0 - v_UV.y);
    float edge = sb_EdgeCoverage(across);
    vec4 c = texture(_MainTex, v_UV) * _Color * v_Color;
    o_Color = vec4(c.rgb, c.a * edge * sb_Opacity);
}
#endif
