// Cityscape instances: a placement's world position (texture coordinates 3, fade in w) and its
// byte codes (texture coordinates 4: sine, cosine, x and z scale, 0..1 for 0..255).
float slCityUnit(float n) { return (n * 255.0 * 0.003921569 - 0.5) * 2.0; }
// A model vertex turned about y and scaled by the codes, then moved to the placement.
vec3 slCityModelToWorld(vec4 p, vec4 placement, vec4 codes)
{
    float s = slCityUnit(codes.x);
    float c = slCityUnit(codes.y);
    float x = (1.0 + 0.1 * slCityUnit(codes.z)) * p.x;
    float z = (1.0 + 0.1 * slCityUnit(codes.w)) * p.z;
    return vec3(c * x - s * z, p.y, c * z + s * x) + placement.xyz;
}
