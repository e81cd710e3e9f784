// A grid point (u, v) on the sea: the four homogeneous corners of the frame interpolated, then
// divided by w (the sea's frame, the surface at y = 0).
uniform vec4 corner00;
uniform vec4 corner01;
uniform vec4 corner10;
uniform vec4 corner11;
vec4 oceanGridPoint4(vec2 uv)
{
    return mix(mix(corner00, corner01, uv.x), mix(corner10, corner11, uv.x), uv.y);
}
vec3 oceanGridPoint(vec2 uv)
{
    vec4 p = oceanGridPoint4(uv);
    return p.xyz / (abs(p.w) > 1e-6 ? p.w : 1.0);
}
