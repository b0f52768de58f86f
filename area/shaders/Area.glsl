// A colour area: its paint texture "_MainTex" (white where unpainted; white
// when none is bound) x "_Color" x vertex colour.
#ifdef VERTEX
void main() { sb_Standard(); }
#endif

#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Color;

void main() {
    vec4 c = texture(_MainTex, v_UV) * _Color * v_Color;
    o_Color = vec4(c.rgb, c.a * sb_Opacity);
}
#endif
