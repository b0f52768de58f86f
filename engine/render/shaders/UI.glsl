// Interface images: texture x vertex colour x "_Color" x opacity. With TEXT
// defined the texture is a glyph atlas whose coverage sits in the alpha
// channel (a single-channel atlas stored white with alpha, or grey in every
// channel, reads the same), and the colour comes from the vertices.
#ifdef VERTEX
void main() { sb_Standard(); }
#endif

#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform vec4 _Color;

void main() {
#ifdef TEXT
    float coverage = texture(_MainTex, v_UV).a;
    vec4 c = v_Color * _Color;
    o_Color = vec4(c.rgb, c.a * coverage * sb_Opacity);
#else
    vec4 c = texture(_MainTex, v_UV) * v_Color * _Color;
    o_Color = vec4(c.rgb, c.a * sb_Opacity);
#endif
}
#endif
