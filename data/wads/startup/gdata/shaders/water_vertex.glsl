// The water's vertex: world position, the flat normal and the texture coordinates (the third a
// river's shore factor).
#include "pm_rowvectors.glsl"
in vec4 a_position;
in vec3 a_normal;
in vec3 a_texCoord;
out vec3 v_world;
out vec3 v_uvw;
out vec4 v_clip;
void main()
{
    vec4 position = vec4(a_position.xyz, 1.0);
    gl_Position = pmToClip(position);
    v_clip = gl_Position;
    v_world = a_position.xyz;
    v_uvw = a_texCoord;
}
