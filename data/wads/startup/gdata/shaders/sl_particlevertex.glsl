// The particle vertex shaders' shared part: the emitter's world matrix, the camera's axes and
// position (rows of the inverse view), and clip space through the view-projection.
uniform mat4 g_pmWorld;
uniform mat4 g_pmViewProjection;
uniform mat4 g_pmViewInverse;
vec3 slCameraAxis(int i)
{
    return vec3(g_pmViewInverse[0][i], g_pmViewInverse[1][i], g_pmViewInverse[2][i]);
}
vec3 slParticleWorld(vec3 p)
{
    return (vec4(p, 1.0) * g_pmWorld).xyz;
}
vec3 slParticleWorldDirection(vec3 d)
{
    return (vec4(d, 0.0) * g_pmWorld).xyz;
}
vec4 slParticleClip(vec3 world)
{
    return vec4(world, 1.0) * g_pmViewProjection;
}
// A quad corner turned by the angle whose sine and cosine are given.
vec2 slParticleTurn(vec2 offset, vec2 sinCos)
{
    return vec2(offset.x * sinCos.y - offset.y * sinCos.x, offset.x * sinCos.x + offset.y * sinCos.y);
}
// Across a line of direction axis at p, as the camera sees it (any axis of a zero direction).
vec3 slParticleAcross(vec3 p, vec3 axis)
{
    vec3 across = cross(axis, slCameraAxis(3) - p);
    return dot(across, across) > 1e-12 ? normalize(across) : slCameraAxis(0);
}
