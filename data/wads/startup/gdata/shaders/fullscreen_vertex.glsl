// The vertex stage of the full-screen passes: immediate 2D positions, colours and texture
// coordinates (no half-pixel offset).
uniform mat4 g_pmModelView2DProj2D;
in vec4 a_position;
in vec4 a_colour;
in vec2 a_texCoord;
out vec4 v_colour;
out vec2 v_texCoord;
void main()
{
    gl_Position = vec4(a_position.xy, 0.0, 1.0) * g_pmModelView2DProj2D;
    // The colour is stored A, R, G, B from the lowest byte up.
    v_colour = a_colour.yzwx;
    v_texCoord = a_texCoord;
}
