// The pattern overlay: its own tile texture "_MainTex", tiled and offset by
// "_MainTex_ST" (x, y tiling; z, w offset), faded by "_Alpha" (0..1).
#ifdef VERTEX
uniform vec4 _MainTex_ST;
void main() {
    sb_Standard();
    v_UV = a_UV * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif

#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _Alpha;

void main() {
    vec4 c = texture(_MainTex, v_UV) * _Color * v_Color;
    o_Color = vec4(c.rgb, c.a * clamp(_Alpha, 0.0, 1.0) * sb_Opacity);
}
#endif
