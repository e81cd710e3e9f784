// Terrain tiles: a vertex is x, y, z in the tile's space and, for morphing tiles, the height of
// the next coarser level there. The colour of untextured ground goes from low green to high brown.
// x and z times the scale give the tile's 0..1 texture space.
uniform vec2 g_slTerrainPositionToTextureScale;
vec3 slTerrainColour(float height)
{
    return mix(vec3(0.22, 0.42, 0.18), vec3(0.55, 0.48, 0.36), clamp(height / 80.0, 0.0, 1.0));
}
// The height moved the fraction of the way to the coarser level's; along the left, right, up and
// down edges (uv.x 0, uv.x 1, uv.y 0, uv.y 1) the edge's value wins, so that neighbours meet.
float slTerrainMorphHeight(float height, float coarser, vec2 uv, float fraction, vec4 edges)
{
    float blend = fraction;
    if (uv.x < 0.001)
        blend = edges.x;
    else if (uv.x > 0.999)
        blend = edges.y;
    if (uv.y < 0.001)
        blend = max(blend, edges.z);
    else if (uv.y > 0.999)
        blend = max(blend, edges.w);
    return mix(height, coarser, clamp(blend, 0.0, 1.0));
}
