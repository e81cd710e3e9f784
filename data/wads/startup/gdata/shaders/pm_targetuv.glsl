// Where a clip-space position lands in a texture drawn by a render target: the device's clip
// space runs y down the target (row 0 at the top), so v grows downwards with the screen.
vec2 pmClipToTargetUV(vec4 clip)
{
    vec2 ndc = clip.xy / clip.w;
    return vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
}
