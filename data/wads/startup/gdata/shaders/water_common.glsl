// The rivers' and lakes' surface: the mirrored scene, distorted by the scrolling du-dv and
// normal maps, over the water's own colour, with the sun's highlight.
uniform sampler2D ReflectionMap;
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

// The reflection at this pixel: the mirrored view is the same screen, shifted by the du-dv map.
vec4 waterReflection(vec2 uv)
{
    vec2 screen = v_clip.xy / v_clip.w * 0.5 + 0.5;
    vec2 shift = (texture(DUDVMap, uv).xy * 2.0 - 1.0) * 0.02;
    return texture(ReflectionMap, screen + shift);
}

// The sun's highlight off the surface.
vec3 waterSpecular(vec3 n)
{
    vec3 toEye = normalize(view_position.xyz - v_world);
    vec3 toSun = normalize(-sun_vec.xyz);
    float s = max(dot(reflect(-toSun, n), toEye), 0.0);
    return sun_color.rgb * sun_strength * pow(s, max(sun_shininess, 1.0));
}
