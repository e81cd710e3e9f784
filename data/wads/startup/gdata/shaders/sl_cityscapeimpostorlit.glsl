// Cityscape impostors, fragment stage: the scene shadow on the building behind the picture. The
// eye's ray through the quad's point enters the building's volume (the sprite's box, as deep as
// it is wide, turned and scaled as the placement turns and scales the model); that point and the
// face it enters by receive as the building model's face there would, so the shadow stays put
// when the model turns into its impostor. A ray that misses the box takes the box's point nearest
// the quad's.
#include "sl_sceneshadowlit.glsl"
#include "sl_cityscape.glsl"
uniform vec3 g_slCityScapeImpostorOffsetToSpriteCenter;
uniform vec2 g_slCityScapeImpostorHalfSpriteSize;
in vec3 v_cityWorld;
flat in vec3 v_cityPlacement;
flat in vec4 v_cityCodes;

vec3 slCityImpostorShadowFactor()
{
    float s = slCityUnit(v_cityCodes.x);
    float c = slCityUnit(v_cityCodes.y);
    vec2 scale = 1.0 + 0.1 * vec2(slCityUnit(v_cityCodes.z), slCityUnit(v_cityCodes.w));
    float det = max(scale.x * scale.y * (c * c + s * s), 1e-6);
    // The placement's turn and scale undone on (x, z), as slCityModelToWorld makes them.
    vec3 eyeWorld = vec3(g_pmViewInverse[0][3], g_pmViewInverse[1][3], g_pmViewInverse[2][3]);
    vec3 e = eyeWorld - v_cityPlacement;
    vec3 q = v_cityWorld - v_cityPlacement;
    vec3 eye = vec3((c * scale.y * e.x + s * scale.y * e.z) / det, e.y, (c * scale.x * e.z - s * scale.x * e.x) / det);
    vec3 quad = vec3((c * scale.y * q.x + s * scale.y * q.z) / det, q.y, (c * scale.x * q.z - s * scale.x * q.x) / det);
    vec2 halfSize = abs(g_slCityScapeImpostorHalfSpriteSize);
    vec3 extent = max(vec3(halfSize.x, halfSize.y, halfSize.x), vec3(1e-3));
    vec3 lo = g_slCityScapeImpostorOffsetToSpriteCenter - extent;
    vec3 hi = g_slCityScapeImpostorOffsetToSpriteCenter + extent;
    vec3 ray = quad - eye;
    vec3 inv = 1.0 / mix(ray, vec3(1e-12), lessThan(abs(ray), vec3(1e-12)));
    vec3 t0 = (lo - eye) * inv;
    vec3 t1 = (hi - eye) * inv;
    vec3 tNear = min(t0, t1);
    vec3 tFar = max(t0, t1);
    float enter = max(max(tNear.x, tNear.y), tNear.z);
    float leave = min(min(tFar.x, tFar.y), tFar.z);
    vec3 point = enter <= leave && leave > 0.0 ? eye + ray * max(enter, 0.0) : clamp(quad, lo, hi);
    // The face: the axis on which the point lies farthest out of the box's middle.
    vec3 rel = (point - g_slCityScapeImpostorOffsetToSpriteCenter) / extent;
    vec3 side = abs(rel);
    vec3 normal = side.x >= side.y && side.x >= side.z ? vec3(sign(rel.x), 0.0, 0.0)
                  : side.y >= side.z                   ? vec3(0.0, sign(rel.y), 0.0)
                                                       : vec3(0.0, 0.0, sign(rel.z));
    // Back to the world: the point as the models' vertices go, the normal by the inverse transpose.
    vec3 world = vec3(c * scale.x * point.x - s * scale.y * point.z, point.y,
                      c * scale.y * point.z + s * scale.x * point.x) + v_cityPlacement;
    vec3 turned = vec3(c * scale.y * normal.x - s * scale.x * normal.z, normal.y,
                       s * scale.y * normal.x + c * scale.x * normal.z);
    return slSceneShadowLitFactorAt(world, normalize(turned));
}
