// A round dot filling the 0..1 square of texture coordinates, in "_Color" x
// vertex colour x the sprite's texture (white when there is none).
#ifdef VERTEX
void main() { sb_Standard(); }
#endif

#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Color;

void main() {
    float r = length(v_UV * 2.0 - 1.0);
    float inside = sb_EdgeCoverage(1.0 - r);
    vec4 c = texture(_MainTex, v_UV) * v_Color * _Color;
    o_Color = vec4(c.rgb, c.a * inside * sb_Opacity);
}
#endif
