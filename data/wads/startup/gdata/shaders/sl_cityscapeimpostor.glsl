// Cityscape impostors, vertex stage: one quad per instance (stream 0: corner x, y and texture u,
// v) around the placement plus the offset to the sprite centre, facing the camera (the camera
// matrix's first two rows), faded in and out over its two distance bands (from the camera
// position, the matrix's fourth row).
#include "pm_rowvectors.glsl"
#include "sl_cityscape.glsl"
uniform mat4 g_pmViewInverse;
uniform vec3 g_slCityScapeImpostorOffsetToSpriteCenter;
uniform vec2 g_slCityScapeImpostorHalfSpriteSize;
uniform float g_slCityScapeImpostorFadeInNear;
uniform float g_slCityScapeImpostorFadeInRange;
uniform float g_slCityScapeImpostorFadeOutNear;
uniform float g_slCityScapeImpostorFadeOutRange;
uniform float g_slCityScapeImpostorFovScalar;
in vec4 a_position;
in vec4 a_texCoord3;
out vec2 v_texCoord;
out float v_alpha;
// The quad's point in the world (the fire lights read it), and the placement and its codes (the
// scene shadow's receiver finds the building's volume by them).
out vec3 v_cityWorld;
flat out vec3 v_cityPlacement;
flat out vec4 v_cityCodes;
in vec4 a_texCoord4;
void slCityImpostorVertex()
{
    vec3 centre = a_texCoord3.xyz + g_slCityScapeImpostorOffsetToSpriteCenter;
    vec3 right = pmRow(g_pmViewInverse, 0).xyz;
    vec3 up = pmRow(g_pmViewInverse, 1).xyz;
    vec3 corner = centre + right * (a_position.x * g_slCityScapeImpostorHalfSpriteSize.x) +
                  up * (a_position.y * g_slCityScapeImpostorHalfSpriteSize.y);
    gl_Position = pmToClip(vec4(corner, 1.0));
    v_cityWorld = corner;
    v_cityPlacement = a_texCoord3.xyz;
    v_cityCodes = a_texCoord4;
    v_texCoord = a_position.zw;
    float d = distance(centre, pmRow(g_pmViewInverse, 3).xyz) * g_slCityScapeImpostorFovScalar;
    float fadeIn = clamp((d - g_slCityScapeImpostorFadeInNear) / max(g_slCityScapeImpostorFadeInRange, 1e-3), 0.0, 1.0);
    float fadeOut =
        1.0 - clamp((d - g_slCityScapeImpostorFadeOutNear) / max(g_slCityScapeImpostorFadeOutRange, 1e-3), 0.0, 1.0);
    v_alpha = fadeIn * fadeOut;
}
