// The particle fragment shaders' shared part: texture times vertex colour, the effect's alpha
// fade, and g_blendType = (a, a, a, b): additive particles (a = 1) carry their alpha in the
// colour, particles without alpha (b = 0) are opaque.
uniform sampler2D m_pmDiffuseTexture;
uniform vec4 g_blendType;
uniform float g_slParticleAlphaFade;
in vec4 v_colour;
in vec2 v_texCoord;
out vec4 o_colour;
void slParticleShade()
{
    vec4 colour = v_colour * texture(m_pmDiffuseTexture, v_texCoord);
    colour.a *= g_slParticleAlphaFade;
    colour.rgb *= mix(vec3(1.0), vec3(colour.a), g_blendType.xyz);
    colour.a = mix(1.0, colour.a, g_blendType.w);
    o_colour = colour;
}
