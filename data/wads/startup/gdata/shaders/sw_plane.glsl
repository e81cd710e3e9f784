// Plane bodies, glass, ace-kill highlights and depth, chosen by what the including file defines:
// SW_VERTEX or SW_FRAGMENT (the body it is), SW_REFLECTIVE (a sky reflection weighted by
// g_tarnwing2Reflectivity), SW_POINT_LIGHTS (two point lights beside the sun), SW_GLASS (alpha
// from the reflectivity), SW_HIGHLIGHT (the ace-kill highlight) and SW_DEPTH (depth only).
// The meshes carry positions only: each face's normal comes from the screen derivatives of its
// world position, and the skin (m_pmDiffuseTexture, multiplying the paint colour) is laid over
// each face from the model axis it faces most.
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
in vec3 v_world;
in vec3 v_model;
out vec4 o_colour;

#ifdef SW_DEPTH
void main()
{
    o_colour = vec4(gl_FragCoord.z, 0.0, 0.0, 1.0);
}
#elif defined(SW_HIGHLIGHT)
uniform vec4 m_pmdiffusecolor;
uniform vec4 g_pmAmbientColor;
uniform float m_highlightVisibillity;
void main()
{
    vec3 normal = normalize(cross(dFdx(v_world), dFdy(v_world)));
    vec3 toEye = normalize(pmRow(g_pmViewInverse, 3).xyz - v_world);
    // Brightest along the silhouette, never below half.
    float rim = 1.0 - abs(dot(normal, toEye));
    vec3 colour = m_pmdiffusecolor.rgb * g_pmAmbientColor.rgb * vec3(1.0, 0.85, 0.2);
    o_colour = vec4(colour * (0.5 + 0.5 * rim) * clamp(m_highlightVisibillity, 0.0, 1.0), 1.0);
}
#else
uniform vec4 g_modelColour;
uniform vec4 g_pmLightDirection0;  // the way the sunlight travels
uniform vec4 g_pmLightColor0;
uniform vec4 g_pmAmbientColor;
uniform vec4 g_tarnwing2Reflectivity;
#ifndef SW_GLASS
uniform sampler2D m_pmDiffuseTexture;
vec3 swSkin()
{
    vec3 facing = abs(cross(dFdx(v_model), dFdy(v_model)));
    vec2 uv = facing.y >= facing.x && facing.y >= facing.z ? v_model.xz
                                                           : (facing.x >= facing.z ? v_model.zy : v_model.xy);
    return texture(m_pmDiffuseTexture, uv * 0.125).rgb;
}
#endif
#ifdef SW_POINT_LIGHTS
uniform vec4 g_pmLightPosition1;
uniform vec4 g_pmLightColor1;
uniform vec4 g_pmLightRadius1;  // full strength inside x, none beyond y
uniform vec4 g_pmLightPosition2;
uniform vec4 g_pmLightColor2;
uniform vec4 g_pmLightRadius2;
vec3 swPointLight(vec3 normal, vec4 position, vec4 colour, vec4 radius)
{
    vec3 toLight = position.xyz - v_world;
    float d = length(toLight);
    float fall = 1.0 - clamp((d - radius.x) / max(radius.y - radius.x, 1e-4), 0.0, 1.0);
    return colour.rgb * fall * max(dot(normal, toLight / max(d, 1e-4)), 0.0);
}
#endif
void main()
{
    vec3 eye = pmRow(g_pmViewInverse, 3).xyz;
    vec3 normal = normalize(cross(dFdx(v_world), dFdy(v_world)));
    vec3 toEye = normalize(eye - v_world);
    if (dot(normal, toEye) < 0.0)
        normal = -normal;
    vec3 toSun = -normalize(g_pmLightDirection0.xyz + vec3(0.0, 0.0, 1e-6));
    float diffuse = max(dot(normal, toSun), 0.0);
    float specular = pow(max(dot(normal, normalize(toSun + toEye)), 0.0), 24.0);
    vec3 light = g_pmAmbientColor.rgb + g_pmLightColor0.rgb * diffuse;
#ifdef SW_POINT_LIGHTS
    light += swPointLight(normal, g_pmLightPosition1, g_pmLightColor1, g_pmLightRadius1);
    light += swPointLight(normal, g_pmLightPosition2, g_pmLightColor2, g_pmLightRadius2);
#endif
    vec3 paint = g_modelColour.rgb;
#ifndef SW_GLASS
    paint *= swSkin();
#endif
    // A dull sheen of the sunlight.
    vec3 colour = paint * light + g_pmLightColor0.rgb * (0.3 * specular);
    float alpha = g_modelColour.a;
#if defined(SW_REFLECTIVE) || defined(SW_GLASS)
    // The sky seen in the surface: pale above the horizon, darker below.
    vec3 reflected = reflect(-toEye, normal);
    vec3 sky = mix(vec3(0.25, 0.27, 0.3), vec3(0.62, 0.72, 0.86), clamp(reflected.y * 0.5 + 0.5, 0.0, 1.0));
    float r = clamp(g_tarnwing2Reflectivity.x, 0.0, 1.0);
    colour = mix(colour, sky * (g_pmAmbientColor.rgb + g_pmLightColor0.rgb), r);
#endif
#ifdef SW_GLASS
    alpha = max(r, 0.25);
#endif
    o_colour = vec4(colour, alpha);
}
#endif
#endif
