// Ship hulls and ground vehicles ("DiffuseNormalSpecularDamage"): the paint (the material's colour
// times its diffuse texture at the vertex's texture coordinates; the draw binds white where a
// material names none), the sun, a specular highlight as sharp as m_pmShininess, the damage
// texture laid over the paint as g_damageValue falls from 3 (whole) to 0 (sinking), and the
// world's reflection (m_pmReflectionTexture, longitude across, the angle from the zenith down)
// weighted by g_tarnwing2Reflectivity. The same shader draws the planes into their shadow buffers: while
// g_swDepthPass is 1 it writes only the depth, into red. The sun is kept off what the scene shadow
// shades. With SW_UNDAMAGED ("DiffuseNormalSpecular", the vehicles' own material shader) no damage
// is laid over the paint.
#define SW_TEXTURED
#include "sw_common.glsl"
#ifdef SW_FRAGMENT
#include "sl_sceneshadow.glsl"
#endif

#ifdef SW_VERTEX
void main()
{
    swVertex();
}
#endif

#ifdef SW_FRAGMENT
uniform vec4 g_modelColour;
uniform vec4 g_pmLightColor0;
uniform vec4 g_pmAmbientColor;
uniform vec4 g_tarnwing2Reflectivity;
uniform float m_pmShininess;
uniform float g_damageValue;
uniform float g_swDepthPass;
uniform sampler2D m_pmDiffuseTexture;
uniform sampler2D m_damageDiffuseTexture;
uniform sampler2D m_pmReflectionTexture;
out vec4 o_colour;
void main()
{
    if (g_swDepthPass > 0.5)
    {
        o_colour = vec4(gl_FragCoord.z, 0.0, 0.0, 1.0);
        return;
    }
    swSurface s = swLitSurface();
    float sun = slSceneShadowSunShare(v_world, s.normal);
    float specular = swSpecular(s, max(m_pmShininess, 1.0)) * sun;
    vec3 light = g_pmAmbientColor.rgb + g_pmLightColor0.rgb * (s.diffuse * sun);

    vec3 damage = texture(m_damageDiffuseTexture, swFacingUV() * 0.0625).rgb;
#ifdef SW_UNDAMAGED
    float damaged = 0.0;
#else
    float damaged = clamp(1.0 - g_damageValue / 3.0, 0.0, 1.0);
#endif
    vec3 paint = mix(g_modelColour.rgb * texture(m_pmDiffuseTexture, v_texCoord).rgb, damage, damaged);

    vec3 colour = paint * light + g_pmLightColor0.rgb * (0.4 * specular * (1.0 - damaged));
    vec3 reflected = reflect(-s.toEye, s.normal);
    vec2 sky = vec2(atan(reflected.z, reflected.x) * 0.15915494 + 0.5,
                    clamp(acos(clamp(reflected.y, -1.0, 1.0)) / 1.8849556, 0.0, 1.0));
    float r = clamp(g_tarnwing2Reflectivity.x, 0.0, 1.0);
    colour = mix(colour, texture(m_pmReflectionTexture, sky).rgb, r);
    o_colour = vec4(colour, g_modelColour.a);
}
#endif
