// Shared by the local fog volumes: each pixel's view ray in the volume's frame and the scene's view
// depth along it (a ray point at parameter t lies at view depth t).
uniform sampler2D m_pmViewDepthTexture;
// x, y: the projection's x and y scales times half the viewport; z, w: the viewport's size.
uniform vec4 g_pmDeferredProjectionScale;
uniform mat4 g_pmViewToFogVolume;
uniform vec3 g_pmFogVolumeDimensions;
uniform vec3 g_pmFogColor0;
uniform vec3 g_pmFogColor1;
uniform float g_pmFogDensity;
uniform float g_pmFogEdgeSoftness;
// The noise volume that shapes the density: x repeats per metre, y the time, z 1 when in use.
uniform sampler3D g_pmNoiseMap;
uniform vec4 g_pmFogNoise;
const int c_fogSteps = 32;

// The density factor at a point of the volume's frame (metres): 1 without noise, else twice the
// noise volume's value there (about 1 on average), the volume drifting through the fog with time.
float slFogNoise(vec3 q)
{
    if (g_pmFogNoise.z == 0.0)
        return 1.0;
    vec3 at = q * g_pmFogNoise.x + g_pmFogNoise.y * vec3(0.13, 0.05, 0.09);
    return 2.0 * texture(g_pmNoiseMap, at).r;
}

// The camera (origin) and the pixel's ray (direction) in the volume's frame; the scene's depth.
float slFogRay(vec2 texCoord, out vec3 origin, out vec3 direction)
{
    vec2 size = g_pmDeferredProjectionScale.zw;
    vec2 pixel = texCoord * size - 0.5 * size;
    vec3 ray = vec3(pixel.x / g_pmDeferredProjectionScale.x, -pixel.y / g_pmDeferredProjectionScale.y, 1.0);
    origin = (vec4(0.0, 0.0, 0.0, 1.0) * g_pmViewToFogVolume).xyz;
    direction = (vec4(ray, 0.0) * g_pmViewToFogVolume).xyz;
    return texture(m_pmViewDepthTexture, texCoord).r;
}

// The part [t0, t1] of the ray inside the unit sphere (origin and direction already scaled to it),
// clipped to what lies in front of the camera and of the scene; false when nothing is left.
bool slFogUnitSphereSpan(vec3 origin, vec3 direction, float depth, out float t0, out float t1)
{
    float a = dot(direction, direction);
    float b = dot(origin, direction);
    float c = dot(origin, origin) - 1.0;
    float disc = b * b - a * c;
    if (disc <= 0.0 || a <= 0.0)
        return false;
    float root = sqrt(disc);
    t0 = max((-b - root) / a, 0.0);
    t1 = min((-b + root) / a, depth);
    return t1 > t0;
}

// Fog colour and opacity from the summed sample weights (each 0..1), their colour shares and the
// metres one sample stands for.
vec4 slFogResult(float weights, float shares, float metres, float alpha)
{
    float amount = 1.0 - exp(-g_pmFogDensity * weights * metres);
    vec3 colour = mix(g_pmFogColor0, g_pmFogColor1, clamp(shares / max(weights, 1e-6), 0.0, 1.0));
    return vec4(colour, clamp(amount * alpha, 0.0, 1.0));
}
