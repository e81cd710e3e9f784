// Landmarks, vertex stage: the model's vertex drawn by the current world matrix; its texture
// coordinates and world position go on (the scene shadow reads the world position).
#include "pm_rowvectors.glsl"
uniform mat4 g_pmWorld;
in vec4 a_position;
in vec2 a_texCoord;
out vec2 v_texCoord;
out vec3 v_world;
void lmVertex()
{
    v_texCoord = a_texCoord;
    v_world = (a_position * g_pmWorld).xyz;
    gl_Position = pmToClip(a_position);
}
