// The sun's scene shadow as its receivers read it (terrain, planes, ships, landmarks). The split is
// chosen by the point's view depth; the point goes to its split's quadrant of the map through that
// split's world-to-map matrix, which the scene shadow makes once a frame (the camera's world-to-view
// times the split's view-to-map matrix), so every receiver needs only its world position. The map
// holds the casters' light depth; four taps against the point's (biased) depth give the share of
// the sun that reaches it. Nothing is shadowed while the map was not drawn this frame.
uniform bool g_bShadowsEnabled;
uniform sampler2D g_txSceneShadowMap;
uniform mat4 g_mWorldToLightProjUV0;
uniform mat4 g_mWorldToLightProjUV1;
uniform mat4 g_mWorldToLightProjUV2;
uniform mat4 g_mWorldToLightProjUV3;
// Near view depth of splits 3, 2, 1 and 0.
uniform vec4 g_vViewSplits;
// The view depth of a world point: dot(vec4(world, 1), this).
uniform vec4 g_vSceneShadowViewDepth;
// x the strength (the fade near the ground), y the view depth where the shadows end, z one texel.
uniform vec4 g_vSceneShadowFade;

float slSceneShadowSunShare(vec3 world)
{
    if (!g_bShadowsEnabled)
        return 1.0;
    vec4 position = vec4(world, 1.0);
    float depth = dot(position, g_vSceneShadowViewDepth);
    if (depth <= 0.0 || depth >= g_vSceneShadowFade.y)
        return 1.0;
    vec3 p;
    vec2 quadrant;
    if (depth >= g_vViewSplits.x)
    {
        p = (position * g_mWorldToLightProjUV3).xyz;
        quadrant = vec2(0.5, 0.5);
    }
    else if (depth >= g_vViewSplits.y)
    {
        p = (position * g_mWorldToLightProjUV2).xyz;
        quadrant = vec2(0.0, 0.5);
    }
    else if (depth >= g_vViewSplits.z)
    {
        p = (position * g_mWorldToLightProjUV1).xyz;
        quadrant = vec2(0.5, 0.0);
    }
    else
    {
        p = (position * g_mWorldToLightProjUV0).xyz;
        quadrant = vec2(0.0, 0.0);
    }
    // Outside its split's quadrant, or beyond the casters' depth range, the point is lit.
    float texel = g_vSceneShadowFade.z;
    if (any(lessThan(p.xy, quadrant + texel)) || any(greaterThan(p.xy, quadrant + 0.5 - texel)) || p.z >= 1.0)
        return 1.0;
    float lit = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        vec2 offset = (vec2(float(i & 1), float(i >> 1)) - 0.5) * texel;
        lit += textureLod(g_txSceneShadowMap, p.xy + offset, 0.0).r < p.z ? 0.0 : 1.0;
    }
    // The last tenth of the shadow distance fades to the full sun.
    float far = smoothstep(0.9 * g_vSceneShadowFade.y, g_vSceneShadowFade.y, depth);
    return mix(1.0, lit * 0.25, clamp(g_vSceneShadowFade.x, 0.0, 1.0) * (1.0 - far));
}
