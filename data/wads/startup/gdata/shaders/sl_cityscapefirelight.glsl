// The burning districts' fire lights on the city, fragment stage: up to eight lights, each
// (x, y, z, global size) with (red, green, blue already times intensity and reflectivity, second
// size). A wall within a light's second size takes its full strength, within its global size a
// quarter of it, both fading with the squared distance share; the light tints the wall's colour.
uniform vec4 g_csFireLights[8];
uniform vec4 g_csFireLightColours[8];
uniform float g_csFireLightCount;
vec3 slCityFireLights(vec3 colour, vec3 world)
{
    vec3 sum = vec3(0.0);
    int count = int(g_csFireLightCount);
    for (int i = 0; i < 8; ++i)
    {
        if (i >= count)
            break;
        vec4 light = g_csFireLights[i];
        vec4 tint = g_csFireLightColours[i];
        float d = distance(world, light.xyz);
        float core = clamp(1.0 - d / max(tint.w, 1e-3), 0.0, 1.0);
        float glow = clamp(1.0 - d / max(light.w, 1e-3), 0.0, 1.0);
        sum += tint.rgb * (core * core + 0.25 * glow * glow);
    }
    return colour * (vec3(1.0) + sum);
}
