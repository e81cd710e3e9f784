// The rivers' and lakes' surface: the mirrored scene, distorted by the scrolling du-dv and
// normal maps, over the scene below seen through the water's own colour, with the sun's highlight.
#include "pm_targetuv.glsl"
uniform sampler2D ReflectionMap;
uniform sampler2D RefractionMap;
uniform sampler2D depthTexture;
uniform float g_maxVisibleDepth;
uniform sampler2D NormalMap;
uniform sampler2D DUDVMap;
uniform float g_pmTime;
uniform vec4 watercolour;
uniform vec4 view_position;
uniform vec4 sun_vec;
uniform vec4 sun_color;
uniform float sun_shininess;
uniform float sun_strength;
uniform vec4 g_pmWaterFlowDirection;
uniform float g_fMinimumReflectance;
uniform float g_fMaximumReflectance;
uniform sampler2D EnvironmentMap;
in vec3 v_world;
in vec3 v_uvw;
in vec4 v_clip;
out vec4 o_colour;

// The surface's flowing texture coordinates.
vec2 waterFlowUV()
{
    return v_uvw.xy + g_pmWaterFlowDirection.xy * g_pmTime;
}

// The normal from the normal map (flat where the map is (0.5, 0.5, 1)).
vec3 waterNormal(vec2 uv)
{
    vec3 n = texture(NormalMap, uv).xzy * 2.0 - 1.0;
    return length(n) > 0.0 ? normalize(n) : vec3(0.0, 1.0, 0.0);
}

// This pixel's place in the targets drawn this frame: the mirrored view, the scene's copy and depth.
vec2 waterScreen() { return pmClipToTargetUV(v_clip); }

// The du-dv map's shift of the screen position.
vec2 waterShift(vec2 uv) { return (texture(DUDVMap, uv).xy * 2.0 - 1.0) * 0.02; }

// The reflection at this pixel: the mirrored view is the same screen, shifted by the du-dv map.
vec4 waterReflection(vec2 uv)
{
    return texture(ReflectionMap, waterScreen() + waterShift(uv));
}

// The scene below the surface (rgb) and how much of it the water lets through (a): none at the
// visible depth (g_maxVisibleDepth is its inverse) and none where the scene's view depth is not
// behind the surface (0 where nothing was drawn). A shift onto something in front of the water
// falls back to the pixel straight below.
vec4 waterRefraction(vec2 shift)
{
    float own = v_clip.w;
    vec2 at = clamp(waterScreen() + shift, 0.0, 1.0);
    float depth = texture(depthTexture, at).r;
    if (depth <= own)
    {
        at = waterScreen();
        depth = texture(depthTexture, at).r;
    }
    if (depth <= own)
        return vec4(0.0);
    float through = 1.0 - clamp((depth - own) * g_maxVisibleDepth, 0.0, 1.0);
    return vec4(texture(RefractionMap, at).rgb, through);
}

// The water's body: its colour over what the refraction lets through.
vec3 waterBody(vec4 refraction)
{
    return mix(watercolour.rgb, refraction.rgb, refraction.a);
}

// The sun's highlight off the surface.
vec3 waterSpecular(vec3 n)
{
    vec3 toEye = normalize(view_position.xyz - v_world);
    vec3 toSun = normalize(-sun_vec.xyz);
    float s = max(dot(reflect(-toSun, n), toEye), 0.0);
    return sun_color.rgb * sun_strength * pow(s, max(sun_shininess, 1.0));
}

// The surface's waves: two layers of the normal map at half and 1.3 times the scale of the surface's
// texture coordinates, drifting against each other with the water's clock;
// their tilts added and scaled by strength (the map's own tilts are gentle).
vec3 waterWaveNormal(vec2 uv, float strength)
{
    vec2 a = texture(NormalMap, uv * 0.5 + vec2(0.9, 0.35) * g_pmTime).xy * 2.0 - 1.0;
    vec2 b = texture(NormalMap, uv * 1.3 + vec2(-0.45, 1.1) * g_pmTime).xy * 2.0 - 1.0;
    vec2 tilt = (a + b) * strength;
    return normalize(vec3(tilt.x, 1.0, tilt.y));
}

// The sky along a direction, read from the environment map as the sky dome reads it (longitude
// across, the angle from the zenith down to 108 degrees down it).
vec3 waterSky(vec3 direction)
{
    vec3 d = normalize(direction);
    float u = atan(d.x, d.z) * 0.15915494 + 0.5;
    float v = clamp(acos(clamp(d.y, -1.0, 1.0)) / 1.8849558, 0.0, 1.0);
    return texture(EnvironmentMap, vec2(u, v)).rgb;
}

// The share of light the surface reflects towards the eye (Schlick's curve between the level's
// smallest and largest reflectance; 0.05 and 0.6 where the level sets none).
float waterFresnel(vec3 n, vec3 toEye)
{
    bool set = g_fMaximumReflectance > 0.0;
    float low = set ? g_fMinimumReflectance : 0.05;
    float high = set ? g_fMaximumReflectance : 0.6;
    float facing = clamp(dot(n, toEye), 0.0, 1.0);
    return low + (high - low) * pow(1.0 - facing, 5.0);
}

// The water's colour by its depth over the ground (world units; below 0 past the shore): the deep
// water's own colour beyond a third of its visible depth, a lighter green-blue over the shallows,
// the sandy bottom showing through at the very edge, mottled a little by the large waves.
vec3 waterBodyByDepth(float depth, vec2 uv)
{
    float seen = clamp(depth * g_maxVisibleDepth * 3.0, 0.0, 1.0);
    vec3 shallow = mix(vec3(0.2, 0.4, 0.38), watercolour.rgb, 0.35);
    vec3 sand = vec3(0.5, 0.5, 0.36);
    vec3 colour = mix(shallow, watercolour.rgb, smoothstep(0.0, 1.0, seen));
    colour = mix(sand, colour, smoothstep(0.0, 0.12, seen));
    float mottle = texture(NormalMap, uv * 0.13 + vec2(0.2, -0.1) * g_pmTime).x;
    return colour * (0.9 + 0.2 * mottle);
}

// The sun glittering on the small waves: a third, finer layer of the normal map, tilted more
// steeply, with a tight highlight, scaled by the sun's strength.
vec3 waterGlint(vec2 uv)
{
    vec3 toEye = normalize(view_position.xyz - v_world);
    vec3 toSun = normalize(-sun_vec.xyz);
    vec2 tilt = texture(NormalMap, uv * 3.7 + vec2(1.7, -1.3) * g_pmTime).xy * 2.0 - 1.0;
    vec3 n = normalize(vec3(tilt.x * 4.0, 1.0, tilt.y * 4.0));
    float s = max(dot(reflect(-toSun, n), toEye), 0.0);
    return sun_color.rgb * sun_strength * 2.5 * pow(s, 300.0);
}

// The global fog over the surface at its view depth, as the ground takes it (none while unset):
// the water is drawn after the fog pass, which never sees it.
uniform vec4 g_pmFogColor;
uniform vec4 g_pmFogGlobalRange;
vec3 waterFog(vec3 colour)
{
    if (g_pmFogGlobalRange.z <= 0.0)
        return colour;
    float amount = 1.0 - exp(-pow(max(g_pmFogGlobalRange.z * v_clip.w, 0.0), g_pmFogGlobalRange.x));
    return mix(colour, g_pmFogColor.rgb, clamp(amount, 0.0, 1.0));
}
