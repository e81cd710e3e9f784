// Row-vector matrices: the vector goes on the left.
uniform mat4 g_pmWorldViewProjection;
vec4 pmToClip(vec4 position)
{
    return position * g_pmWorldViewProjection;
}
// Row i of a matrix (a camera matrix's rows are its right, up and forward axes and its position;
// indexing a mat4 gives a column).
vec4 pmRow(mat4 m, int i)
{
    return vec4(m[0][i], m[1][i], m[2][i], m[3][i]);
}
