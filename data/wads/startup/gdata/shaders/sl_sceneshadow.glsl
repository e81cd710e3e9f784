// The sun's scene shadow as its receivers read it (terrain, planes, ships, landmarks, the city).
// The split is chosen by the point's view depth; the point goes to its split's quadrant of the map
// through that split's world-to-map matrix, which the scene shadow makes once a frame (the camera's
// world-to-view times the split's view-to-map matrix, its depth already pulled toward the light by
// twice the first normal offset), so every receiver needs only its world position and normal.
// Before the map is read the point moves out along its normal by the split's normal offset (in the
// split's texels, more the more the surface turns from the sun) and its depth toward the light by
// the depth bias, so a surface never shades itself. The map holds the casters' light depth; the
// test against it is filtered: four bilinear depth compares half a texel around the point, so a
// caster one texel wide shades a soft spot that moves smoothly with it instead of a texel that is
// there or not. Nothing is shadowed while the map was not drawn this frame.
uniform bool g_bShadowsEnabled;
uniform sampler2D g_txSceneShadowMap;
uniform mat4 g_mWorldToLightProjUV0;
uniform mat4 g_mWorldToLightProjUV1;
uniform mat4 g_mWorldToLightProjUV2;
uniform mat4 g_mWorldToLightProjUV3;
// Near view depth of splits 3, 2, 1 and 0.
uniform vec4 g_vViewSplits;
// The normal offsets of splits 0 to 3, in texels of the split.
uniform vec4 m_csmVNormOffs;
// The depth bias in map depth: x per unit of the surface's slope to the sun, y for every surface.
uniform vec2 m_csmZBias;
// The view depth of a world point: dot(vec4(world, 1), this).
uniform vec4 g_vSceneShadowViewDepth;
// x the strength (the fade near the ground), y the view depth where the shadows end, z one texel.
uniform vec4 g_vSceneShadowFade;
// x 1 while the receivers are drawn mirrored about the plane y = y (the water's reflection), else 0.
uniform vec4 g_vSceneShadowMirror;

// A drawn point (w 1) or way (w 0) back where it lies in the world: the mirrored one mirrored again.
vec3 slSceneShadowUnmirrored(vec3 v, float w)
{
    return g_vSceneShadowMirror.x != 0.0 ? vec3(v.x, 2.0 * g_vSceneShadowMirror.y * w - v.y, v.z) : v;
}

// 1 where the map's texel is farther from the light than the depth, 0 where a caster is nearer.
float slSceneShadowLitTexel(ivec2 texel, ivec2 lo, ivec2 hi, float depth)
{
    return texelFetch(g_txSceneShadowMap, clamp(texel, lo, hi), 0).r < depth ? 0.0 : 1.0;
}

// The way to the sun as a split's map was drawn: the map's depth grows along the sun's rays.
vec3 slSceneShadowToSunOf(mat4 toMap)
{
    vec3 dz = toMap[2].xyz;
    return -dz / max(length(dz), 1e-12);
}

// The point and normal as drawn (mirrored in the water's reflection).
float slSceneShadowSunShare(vec3 world, vec3 normal)
{
    if (!g_bShadowsEnabled)
        return 1.0;
    normal = slSceneShadowUnmirrored(normal, 0.0);
    vec4 position = vec4(slSceneShadowUnmirrored(world, 1.0), 1.0);
    float depth = dot(position, g_vSceneShadowViewDepth);
    if (depth <= 0.0 || depth >= g_vSceneShadowFade.y)
        return 1.0;
    mat4 toMap;
    vec2 quadrant;
    float normalOffset;
    if (depth >= g_vViewSplits.x)
    {
        toMap = g_mWorldToLightProjUV3;
        quadrant = vec2(0.5, 0.5);
        normalOffset = m_csmVNormOffs.w;
    }
    else if (depth >= g_vViewSplits.y)
    {
        toMap = g_mWorldToLightProjUV2;
        quadrant = vec2(0.0, 0.5);
        normalOffset = m_csmVNormOffs.z;
    }
    else if (depth >= g_vViewSplits.z)
    {
        toMap = g_mWorldToLightProjUV1;
        quadrant = vec2(0.5, 0.0);
        normalOffset = m_csmVNormOffs.y;
    }
    else
    {
        toMap = g_mWorldToLightProjUV0;
        quadrant = vec2(0.0, 0.0);
        normalOffset = m_csmVNormOffs.x;
    }
    float texel = g_vSceneShadowFade.z;
    // The map's u, v and depth change along the world's axes (position * toMap takes the columns):
    // the depth grows along the sun's rays, and a texel spans texel / |du| metres.
    vec3 du = toMap[0].xyz, dv = toMap[1].xyz;
    float texelMetres = texel / max(min(length(du), length(dv)), 1e-12);
    vec3 toSun = slSceneShadowToSunOf(toMap);
    // Without a normal the point counts as facing the sun.
    float cosine = 1.0, sine = 0.0;
    if (dot(normal, normal) > 1e-12)
    {
        vec3 n = normalize(normal);
        cosine = clamp(dot(n, toSun), 0.0, 1.0);
        sine = sqrt(1.0 - cosine * cosine);
        position.xyz += n * (normalOffset * texelMetres * sine);
    }
    vec3 p = (position * toMap).xyz;
    // Outside its split's quadrant, or beyond the casters' depth range, the point is lit.
    if (any(lessThan(p.xy, quadrant + texel)) || any(greaterThan(p.xy, quadrant + 0.5 - texel)) || p.z >= 1.0)
        return 1.0;
    float slope = min(sine / max(cosine, 0.05), 20.0);
    float compared = p.z - m_csmZBias.y - m_csmZBias.x * slope;
    // The taps at -0.5 and +0.5 texel on each axis, each a bilinear compare of the 2 x 2 texels
    // around it, weigh the 3 x 3 texels from the first (1 - f, 1, f) / 2 along each axis.
    vec2 centred = p.xy / texel - 1.0;
    vec2 first = floor(centred);
    vec2 f = centred - first;
    ivec2 lo = ivec2(quadrant / texel + 0.5);
    ivec2 hi = lo + ivec2(0.5 / texel + 0.5) - 1;
    ivec2 origin = ivec2(first);
    vec3 wx = vec3(1.0 - f.x, 1.0, f.x) * 0.5;
    vec3 wy = vec3(1.0 - f.y, 1.0, f.y) * 0.5;
    float lit = 0.0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            lit += wx[x] * wy[y] * slSceneShadowLitTexel(origin + ivec2(x, y), lo, hi, compared);
    // The last tenth of the shadow distance fades to the full sun.
    float far = smoothstep(0.9 * g_vSceneShadowFade.y, g_vSceneShadowFade.y, depth);
    return mix(1.0, lit, clamp(g_vSceneShadowFade.x, 0.0, 1.0) * (1.0 - far));
}
