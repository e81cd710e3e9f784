// Plane bodies, glass, ace-kill highlights and depth, chosen by what the including file defines:
// SW_VERTEX or SW_FRAGMENT (the body it is), SW_REFLECTIVE (a sky reflection weighted by
// g_tarnwing2Reflectivity), SW_POINT_LIGHTS (two point lights beside the sun), SW_GLASS (alpha
// from the reflectivity), SW_HIGHLIGHT (the ace-kill highlight), SW_DEPTH (depth only) and
// SW_DECAL (the body recoloured through its colour mask, with up to two decals over it).
// The skin (m_pmDiffuseTexture, multiplying the paint colour) is laid over each face from the
// model axis it faces most. The sun is kept off what the plane's shadow buffer
// (g_tarnwing2ShadowTexture, reached from the world position through g_tarnwing2LocalToShadow)
// shows nearer the sun, and off what the scene shadow shades; a buffer of size 1 x 1 is none. The
// buffer is a region of the shadow atlas: g_tarnwing2ShadowTextureSize texels from the texel
// g_tarnwing2ShadowRegion, its reads clamped to it.
// A shadow takes the level's share g_shadowAmount (0..1) of the sunlight away. A part's shadow in
// the buffer reaches g_shadowLength times the buffer's radius behind it along the sun (the buffer's
// depth spans two radii), fading over the last quarter of that reach. The developer views
// (g_tarnwing2PlaneViews, all 0 as usual): x 1 shows the world normal as the colour, y scales the
// sun's specular spot by 1 + y, z darkens the paint with dirt and w adds an oily sheen.
#include "sw_common.glsl"
#ifdef SW_FRAGMENT
#include "sl_sceneshadow.glsl"
#endif

#ifdef SW_VERTEX
uniform mat4 g_tarnwing2LocalToShadow;
out vec4 v_shadow;
void main()
{
    swVertex();
    v_shadow = vec4(v_world, 1.0) * g_tarnwing2LocalToShadow;
}
#endif

#ifdef SW_FRAGMENT
in vec4 v_shadow;
out vec4 o_colour;

#ifdef SW_DEPTH
void main()
{
    o_colour = vec4(gl_FragCoord.z, 0.0, 0.0, 1.0);
}
#elif defined(SW_HIGHLIGHT)
uniform vec4 m_pmdiffusecolor;
uniform vec4 g_pmAmbientColor;
uniform float m_highlightVisibillity;
void main()
{
    // Brightest along the silhouette, never below half.
    float rim = 1.0 - abs(dot(swFaceNormal(), swToEye()));
    vec3 colour = m_pmdiffusecolor.rgb * g_pmAmbientColor.rgb * vec3(1.0, 0.85, 0.2);
    o_colour = vec4(colour * (0.5 + 0.5 * rim) * clamp(m_highlightVisibillity, 0.0, 1.0), 1.0);
}
#else
uniform vec4 g_modelColour;
uniform vec4 g_pmLightColor0;
uniform vec4 g_pmAmbientColor;
uniform vec4 g_tarnwing2Reflectivity;
uniform sampler2D g_tarnwing2ShadowTexture;
uniform vec2 g_tarnwing2ShadowTextureSize;
uniform vec2 g_tarnwing2ShadowRegion;
uniform vec2 m_zBias;  // x: slope factor, y: constant depth bias
uniform float g_shadowAmount;
uniform float g_shadowLength;
// The share of the plane's pixels left out while cloud hides it (0 draws them all).
uniform vec4 g_tarnwing2CloudFade;
uniform vec4 g_tarnwing2PlaneViews;
bool swCloudFaded()
{
    // A 4 x 4 ordered pattern: fade f leaves out f of every 16 pixels, spread evenly.
    const float pattern[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,
                                        3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
    ivec2 p = ivec2(gl_FragCoord.xy) & 3;
    return (pattern[p.y * 4 + p.x] + 0.5) / 16.0 < g_tarnwing2CloudFade.x;
}
#ifndef SW_GLASS
uniform sampler2D m_pmDiffuseTexture;
vec3 swSkin()
{
    return texture(m_pmDiffuseTexture, swFacingUV() * 0.125).rgb;
}
#endif
#ifdef SW_DECAL
// The mask's red, green and blue weigh how much of body colour 0, 1 and 2 the texel shows: those
// shares change from the old colours to the new ones. A decal entry maps the skin coordinates onto
// its sheet through (uv - offset) * inverse size; outside the sheet it shows nothing.
uniform sampler2D g_colorMaskTexture;
uniform vec4 g_oldDiffuseColor0;
uniform vec4 g_oldDiffuseColor1;
uniform vec4 g_oldDiffuseColor2;
uniform vec4 g_newDiffuseColor0;
uniform vec4 g_newDiffuseColor1;
uniform vec4 g_newDiffuseColor2;
uniform sampler2D g_diffuseDecalTexture0;
uniform sampler2D g_diffuseDecalTexture1;
uniform vec4 g_decalOffset0;
uniform vec4 g_decalSizeInv0;
uniform vec4 g_decalOffset1;
uniform vec4 g_decalSizeInv1;
uniform vec4 g_tarnwing2DecalBoost;
vec4 swDecal(sampler2D sheet, vec4 offset, vec4 sizeInv, vec2 uv)
{
    vec2 t = (uv - offset.xy) * sizeInv.xy;
    if (any(lessThan(t, vec2(0.0))) || any(greaterThan(t, vec2(1.0))))
        return vec4(0.0);
    return texture(sheet, t);
}
vec3 swDecalPaint(vec3 skin)
{
    vec2 uv = swFacingUV() * 0.125;
    vec3 mask = texture(g_colorMaskTexture, uv).rgb;
    vec3 paint = skin + mask.r * (g_newDiffuseColor0.rgb - g_oldDiffuseColor0.rgb) +
                 mask.g * (g_newDiffuseColor1.rgb - g_oldDiffuseColor1.rgb) +
                 mask.b * (g_newDiffuseColor2.rgb - g_oldDiffuseColor2.rgb);
    paint = clamp(paint, 0.0, 1.0);
    float boost = 1.0 + max(g_tarnwing2DecalBoost.x, 0.0);
    vec4 d0 = swDecal(g_diffuseDecalTexture0, g_decalOffset0, g_decalSizeInv0, uv);
    paint = mix(paint, clamp(d0.rgb * boost, 0.0, 1.0), d0.a);
    vec4 d1 = swDecal(g_diffuseDecalTexture1, g_decalOffset1, g_decalSizeInv1, uv);
    return mix(paint, clamp(d1.rgb * boost, 0.0, 1.0), d1.a);
}
#endif
#ifdef SW_POINT_LIGHTS
uniform vec4 g_pmLightPosition1;
uniform vec4 g_pmLightColor1;
uniform vec4 g_pmLightRadius1;  // full strength inside x, none beyond y
uniform vec4 g_pmLightPosition2;
uniform vec4 g_pmLightColor2;
uniform vec4 g_pmLightRadius2;
vec3 swPointLight(vec3 normal, vec4 position, vec4 colour, vec4 radius)
{
    vec3 toLight = position.xyz - v_world;
    float d = length(toLight);
    float fall = 1.0 - clamp((d - radius.x) / max(radius.y - radius.x, 1e-4), 0.0, 1.0);
    return colour.rgb * fall * max(dot(normal, toLight / max(d, 1e-4)), 0.0);
}
#endif
// The share of the sunlight that reaches the point: four texels of the shadow buffer around it,
// each lit when the buffer's depth is not nearer the sun than the point's (less the bias), or its
// caster lies beyond the cast length.
float swSunShare()
{
    if (g_tarnwing2ShadowTextureSize.x <= 1.0 || v_shadow.w <= 0.0)
        return 1.0;
    vec3 p = v_shadow.xyz / v_shadow.w;
    if (any(lessThan(p.xy, vec2(0.0))) || any(greaterThan(p.xy, vec2(1.0))))
        return 1.0;
    float depth = p.z - (m_zBias.y + m_zBias.x * fwidth(p.z));
    float reach = 0.5 * max(g_shadowLength, 0.0);
    vec2 texel = 1.0 / g_tarnwing2ShadowTextureSize;
    vec2 base = p.xy - 0.5 * texel;
    ivec2 last = ivec2(g_tarnwing2ShadowTextureSize) - 1;
    ivec2 origin = ivec2(g_tarnwing2ShadowRegion);
    float lit = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        vec2 offset = vec2(float(i & 1), float(i >> 1)) * texel;
        // The buffer's texel, clamped to its own region of the atlas.
        ivec2 at = clamp(ivec2(floor((base + offset) * g_tarnwing2ShadowTextureSize)), ivec2(0), last);
        float caster = texelFetch(g_tarnwing2ShadowTexture, origin + at, 0).r;
        float gap = p.z - caster;
        float shade = caster < depth ? 1.0 - smoothstep(0.75 * reach, reach, gap) : 0.0;
        lit += 1.0 - shade;
    }
    return lit * 0.25;
}
void main()
{
    if (swCloudFaded())
        discard;
    swSurface s = swLitSurface();
    float sun = 1.0 - clamp(g_shadowAmount, 0.0, 1.0) * (1.0 - min(swSunShare(), slSceneShadowSunShare(v_world, s.normal)));
    float specular = swSpecular(s, 24.0) * sun * (1.0 + g_tarnwing2PlaneViews.y);
    vec3 light = g_pmAmbientColor.rgb + g_pmLightColor0.rgb * (s.diffuse * sun);
#ifdef SW_POINT_LIGHTS
    light += swPointLight(s.normal, g_pmLightPosition1, g_pmLightColor1, g_pmLightRadius1);
    light += swPointLight(s.normal, g_pmLightPosition2, g_pmLightColor2, g_pmLightRadius2);
#endif
    vec3 paint = g_modelColour.rgb;
#if defined(SW_DECAL)
    paint *= swDecalPaint(swSkin());
#elif !defined(SW_GLASS)
    paint *= swSkin();
#endif
    paint *= 1.0 - 0.6 * g_tarnwing2PlaneViews.z;
    // A dull sheen of the sunlight, an oily one brighter.
    vec3 colour = paint * light + g_pmLightColor0.rgb * ((0.3 + 0.7 * g_tarnwing2PlaneViews.w) * specular);
    float alpha = g_modelColour.a;
#if defined(SW_REFLECTIVE) || defined(SW_GLASS)
    // The sky seen in the surface: pale above the horizon, darker below.
    vec3 reflected = reflect(-s.toEye, s.normal);
    vec3 sky = mix(vec3(0.25, 0.27, 0.3), vec3(0.62, 0.72, 0.86), clamp(reflected.y * 0.5 + 0.5, 0.0, 1.0));
    float r = clamp(g_tarnwing2Reflectivity.x, 0.0, 1.0);
    colour = mix(colour, sky * (g_pmAmbientColor.rgb + g_pmLightColor0.rgb), r);
#endif
#ifdef SW_GLASS
    // The glass blends as source + destination x (1 - glass alpha): its colour goes out weighted
    // by its own alpha, or lit glass would add up to a flat white pane.
    alpha = max(r, 0.25);
    colour *= alpha;
#endif
    if (g_tarnwing2PlaneViews.x > 0.5)
        colour = s.normal * 0.5 + 0.5;
    o_colour = vec4(colour, alpha);
}
#endif
#endif
