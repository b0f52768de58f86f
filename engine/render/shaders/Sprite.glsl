// Texture x vertex colour x "_Color" (white when unset).
#ifdef VERTEX
void main() { sb_Standard(); }
#endif

#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Color;

void main() {
    vec4 c = texture(_MainTex, v_UV) * v_Color * _Color;
    o_Color = vec4(c.rgb, c.a * sb_Opacity);
}
#endif
