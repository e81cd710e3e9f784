// Receivers drawn in their colour as the full sun shows it (landmarks, the city's models), fragment
// stage: the factor that takes off their colour the share of the light that the scene shadow keeps
// from them, so a face in shadow keeps the ambient light and the sun's part of the light is scaled
// by the sun share. The face's normal comes from the screen derivatives of the world position,
// turned towards the eye; the sun is the way the shadow map was drawn. Where nothing shades the
// point (or no shadow was drawn this frame) the factor is 1 and the colour stays as it is.
#include "sl_sceneshadow.glsl"
uniform vec4 g_pmAmbientColor;
uniform vec4 g_pmLightColor0;
uniform mat4 g_pmViewInverse;

// The factor at a point whose face normal is known (unit, or zero for none), both as drawn.
vec3 slSceneShadowLitFactorAt(vec3 world, vec3 normal)
{
    float share = slSceneShadowSunShare(world, normal);
    if (share >= 1.0)
        return vec3(1.0);
    vec3 n = slSceneShadowUnmirrored(normal, 0.0);
    float facing = dot(n, n) > 0.0 ? max(dot(n, slSceneShadowToSunOf(g_mWorldToLightProjUV0)), 0.0) : 1.0;
    vec3 sun = g_pmLightColor0.rgb * facing;
    vec3 lit = g_pmAmbientColor.rgb + sun;
    vec3 kept = g_pmAmbientColor.rgb + sun * share;
    // Where neither light reaches, the colour is left alone.
    return mix(vec3(1.0), kept / max(lit, vec3(1e-4)), step(vec3(1e-4), lit));
}

vec3 slSceneShadowLitFactor(vec3 world)
{
    vec3 across = cross(dFdx(world), dFdy(world));
    vec3 normal = dot(across, across) > 1e-24 ? normalize(across) : vec3(0.0);
    vec3 eye = vec3(g_pmViewInverse[0][3], g_pmViewInverse[1][3], g_pmViewInverse[2][3]);
    if (dot(normal, eye - world) < 0.0)
        normal = -normal;
    return slSceneShadowLitFactorAt(world, normal);
}
