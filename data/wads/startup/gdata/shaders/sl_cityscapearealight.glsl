// Cityscape area lights, fragment stage: the placement's light (x, z, strength, radius; all zero
// for none) brightens what lies within its radius in the x-z plane.
uniform vec4 g_pmCityscapeAreaLightColor;
vec3 slCityAreaLight(vec3 colour, vec3 world, vec4 light)
{
    if (light.w <= 0.0)
        return colour;
    float falloff = clamp(1.0 - distance(world.xz, light.xy) / light.w, 0.0, 1.0);
    return colour + g_pmCityscapeAreaLightColor.rgb * (light.z * falloff);
}
