// Ship hulls: the sun, a specular highlight as sharp as m_pmShininess, the damage texture laid over
// the paint as g_damageValue falls from 3 (whole) to 0 (sinking), and the world's reflection
// (m_pmReflectionTexture, longitude across, the angle from the zenith down) weighted by
// g_tarnwing2Reflectivity. The meshes carry positions only: each face's normal comes from the
// screen derivatives of its world position, and the damage texture is laid over each face from
// the model axis it faces most.
#ifdef SW_VERTEX
#include "pm_rowvectors.glsl"
uniform mat4 g_pmWorld;
in vec4 a_position;
out vec3 v_world;
out vec3 v_model;
void main()
{
    gl_Position = pmToClip(a_position);
    v_world = (a_position * g_pmWorld).xyz;
    v_model = a_position.xyz;
}
#endif

#ifdef SW_FRAGMENT
#include "pm_rowvectors.glsl"
uniform mat4 g_pmViewInverse;
uniform vec4 g_modelColour;
uniform vec4 g_pmLightDirection0;  // the way the sunlight travels
uniform vec4 g_pmLightColor0;
uniform vec4 g_pmAmbientColor;
uniform vec4 g_tarnwing2Reflectivity;
uniform float m_pmShininess;
uniform float g_damageValue;
uniform sampler2D m_damageDiffuseTexture;
uniform sampler2D m_pmReflectionTexture;
in vec3 v_world;
in vec3 v_model;
out vec4 o_colour;
void main()
{
    vec3 eye = pmRow(g_pmViewInverse, 3).xyz;
    vec3 normal = normalize(cross(dFdx(v_world), dFdy(v_world)));
    vec3 toEye = normalize(eye - v_world);
    if (dot(normal, toEye) < 0.0)
        normal = -normal;
    vec3 toSun = -normalize(g_pmLightDirection0.xyz + vec3(0.0, 0.0, 1e-6));
    float diffuse = max(dot(normal, toSun), 0.0);
    float specular = pow(max(dot(normal, normalize(toSun + toEye)), 0.0), max(m_pmShininess, 1.0));
    vec3 light = g_pmAmbientColor.rgb + g_pmLightColor0.rgb * diffuse;

    vec3 facing = abs(cross(dFdx(v_model), dFdy(v_model)));
    vec2 uv = facing.y >= facing.x && facing.y >= facing.z ? v_model.xz
                                                           : (facing.x >= facing.z ? v_model.zy : v_model.xy);
    vec3 damage = texture(m_damageDiffuseTexture, uv * 0.0625).rgb;
    float damaged = clamp(1.0 - g_damageValue / 3.0, 0.0, 1.0);
    vec3 paint = mix(g_modelColour.rgb, damage, damaged);

    vec3 colour = paint * light + g_pmLightColor0.rgb * (0.4 * specular * (1.0 - damaged));
    vec3 reflected = reflect(-toEye, normal);
    vec2 sky = vec2(atan(reflected.z, reflected.x) * 0.15915494 + 0.5,
                    clamp(acos(clamp(reflected.y, -1.0, 1.0)) / 1.8849556, 0.0, 1.0));
    float r = clamp(g_tarnwing2Reflectivity.x, 0.0, 1.0);
    colour = mix(colour, texture(m_pmReflectionTexture, sky).rgb, r);
    o_colour = vec4(colour, g_modelColour.a);
}
#endif
