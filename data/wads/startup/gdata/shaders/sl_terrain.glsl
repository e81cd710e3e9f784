// Terrain tiles: a vertex is x, y, z in the tile's space and the height of the next coarser level
// there. The colour goes from low green to high brown.
uniform vec2 g_slTerrainInvTileSize;
vec3 slTerrainColour(float height)
{
    return mix(vec3(0.22, 0.42, 0.18), vec3(0.55, 0.48, 0.36), clamp(height / 80.0, 0.0, 1.0));
}
