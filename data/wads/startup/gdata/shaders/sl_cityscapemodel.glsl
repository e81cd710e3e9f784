// Cityscape models, vertex stage: the model's vertex placed by its instance (texture coordinates
// 3 and 4); the world position goes on for lighting.
#include "pm_rowvectors.glsl"
#include "sl_cityscape.glsl"
in vec4 a_position;
in vec4 a_texCoord3;
in vec4 a_texCoord4;
out vec3 v_world;
void slCityModelVertex()
{
    v_world = slCityModelToWorld(a_position, a_texCoord3, a_texCoord4);
    gl_Position = pmToClip(vec4(v_world, 1.0));
}
