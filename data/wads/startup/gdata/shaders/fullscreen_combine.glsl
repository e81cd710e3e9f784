// The final combine: the scene with the bloom (BLOOM), the sun glare (GLARE) and the vignette
// (VIGNETTING), then the colour grading of the stage.
uniform sampler2D m_pmDiffuseTexture;
uniform sampler2D m_pmSpecularTexture;
uniform vec4 m_BloomParam;
uniform vec4 m_BloomTexSubRegion;
uniform vec4 g_glareIntensity;
uniform vec4 g_glareColor;
uniform vec4 g_glarePosition;
uniform vec4 g_glarUVOffset;
uniform vec4 vignettingColor;
uniform vec4 vignettingUVOffset;
uniform vec4 g_contrast;
uniform vec4 g_contrastCenter;
uniform vec4 g_brightness;
uniform vec4 g_desaturation;
uniform vec4 g_lowLightColor;
uniform vec4 g_lowLightAlpha;
uniform vec4 g_midLightColor;
uniform vec4 g_midLightAlpha;
uniform vec4 g_highLightColor;
uniform vec4 g_highLightAlpha;
uniform sampler2D hueSaturationMoodmap;
uniform vec4 m_pmMood;
in vec4 v_colour;
in vec2 v_texCoord;
out vec4 o_colour;
void main()
{
    vec3 c = texture(m_pmDiffuseTexture, v_texCoord).rgb;
#if BLOOM
    // The bloom buffer holds the frame in its sub-region, at about a quarter of its size.
    c += texture(m_pmSpecularTexture, v_texCoord * m_BloomTexSubRegion.zw).rgb * m_BloomParam.x;
#endif
#if GLARE
    vec2 glareUV = vec2(v_texCoord.x, g_glarUVOffset.z + v_texCoord.y * g_glarUVOffset.w);
    float glare = exp(-16.0 * dot(glareUV - g_glarePosition.xy, glareUV - g_glarePosition.xy));
    c += g_glareColor.rgb * g_glareColor.a * g_glareIntensity.x * glare;
#endif
#if VIGNETTING
    // The vignette falls off towards the corners of its rectangle.
    vec2 vignetteUV = (v_texCoord - vignettingUVOffset.xz) / max(vignettingUVOffset.yw, vec2(1e-4));
    float r = length(vignetteUV - vec2(0.5)) * 2.0;
    c = mix(c, vignettingColor.rgb, vignettingColor.a * smoothstep(0.4, 1.3, r));
#endif
    // The mood: the map's tint of this hue and saturation, 0.5 neutral.
    float cMax = max(c.r, max(c.g, c.b));
    float cMin = min(c.r, min(c.g, c.b));
    float chroma = cMax - cMin;
    float hue = 0.0;
    if (chroma > 1e-5)
    {
        if (cMax == c.r)
            hue = mod((c.g - c.b) / chroma, 6.0);
        else if (cMax == c.g)
            hue = (c.b - c.r) / chroma + 2.0;
        else
            hue = (c.r - c.g) / chroma + 4.0;
    }
    float saturation = cMax > 1e-5 ? chroma / cMax : 0.0;
    // Between the first and the last texel centres, whatever the addressing.
    vec2 moodSize = vec2(textureSize(hueSaturationMoodmap, 0));
    vec2 moodUV = (vec2(hue / 6.0, saturation) * (moodSize - 1.0) + 0.5) / moodSize;
    vec3 tint = texture(hueSaturationMoodmap, moodUV).rgb;
    c = mix(c, c * 2.0 * tint, clamp(m_pmMood.x, 0.0, 1.0));
    float luminance = dot(c, vec3(0.299, 0.587, 0.114));
    c = mix(c, vec3(luminance), g_desaturation.x);
    c = (c - vec3(g_contrastCenter.x)) * g_contrast.x + vec3(g_contrastCenter.x) + vec3(g_brightness.x);
    c = mix(c, g_lowLightColor.rgb, g_lowLightAlpha.x * (1.0 - smoothstep(0.0, 0.5, luminance)));
    c = mix(c, g_midLightColor.rgb, g_midLightAlpha.x * (1.0 - abs(luminance - 0.5) * 2.0));
    c = mix(c, g_highLightColor.rgb, g_highLightAlpha.x * smoothstep(0.5, 1.0, luminance));
    o_colour = vec4(c, 1.0);
}
