// What the plane and ship shaders share. The meshes carry positions only: the vertex stage passes
// the world and model positions on, each face's normal comes from the screen derivatives of its
// world position, and a texture is laid over each face from the model axis it faces most. With
// SW_TEXTURED the vertex stage also passes the texture coordinates on (a mesh without them reads
// (0, 0)).
#include "pm_rowvectors.glsl"

#ifdef SW_VERTEX
uniform mat4 g_pmWorld;
in vec4 a_position;
out vec3 v_world;
out vec3 v_model;
#ifdef SW_TEXTURED
in vec2 a_texCoord;
out vec2 v_texCoord;
#endif
void swVertex()
{
    gl_Position = pmToClip(a_position);
    v_world = (a_position * g_pmWorld).xyz;
    v_model = a_position.xyz;
#ifdef SW_TEXTURED
    v_texCoord = a_texCoord;
#endif
}
#endif

#ifdef SW_FRAGMENT
uniform mat4 g_pmViewInverse;
uniform vec4 g_pmLightDirection0;  // the way the sunlight travels
in vec3 v_world;
in vec3 v_model;
#ifdef SW_TEXTURED
in vec2 v_texCoord;
#endif

// A face lit by the sun, its normal turned towards the eye.
struct swSurface
{
    vec3 normal;
    vec3 toEye;
    vec3 toSun;
    float diffuse;
};

vec3 swFaceNormal()
{
    return normalize(cross(dFdx(v_world), dFdy(v_world)));
}

vec3 swToEye()
{
    return normalize(pmRow(g_pmViewInverse, 3).xyz - v_world);
}

swSurface swLitSurface()
{
    swSurface s;
    s.toEye = swToEye();
    s.normal = swFaceNormal();
    if (dot(s.normal, s.toEye) < 0.0)
        s.normal = -s.normal;
    s.toSun = -normalize(g_pmLightDirection0.xyz + vec3(0.0, 0.0, 1e-6));
    s.diffuse = max(dot(s.normal, s.toSun), 0.0);
    return s;
}

float swSpecular(swSurface s, float power)
{
    return pow(max(dot(s.normal, normalize(s.toSun + s.toEye)), 0.0), power);
}

// Texture coordinates of the face from the model axis it faces most.
vec2 swFacingUV()
{
    vec3 facing = abs(cross(dFdx(v_model), dFdy(v_model)));
    return facing.y >= facing.x && facing.y >= facing.z ? v_model.xz
                                                        : (facing.x >= facing.z ? v_model.zy : v_model.xy);
}
#endif
