// Row-vector matrices: the vector goes on the left.
uniform mat4 g_pmWorldViewProjection;
vec4 pmToClip(vec4 position)
{
    return position * g_pmWorldViewProjection;
}
