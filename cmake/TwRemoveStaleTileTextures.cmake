# cmake -DDIR=<level output folder> -P TwRemoveStaleTileTextures.cmake
# Removes the per-tile normal textures (Tile_<c>_<r>_N.dds) of a level's output folder before the
# terrain tool writes them anew: the terrain loader reads a channel's tile files wherever they
# exist, so none of an earlier run (a larger grid, an older tool) may stay beside the new ones.
if(NOT DEFINED DIR)
  message(FATAL_ERROR "TwRemoveStaleTileTextures: DIR is not set")
endif()
file(GLOB stale "${DIR}/Tile_*_N.dds")
if(stale)
  list(LENGTH stale count)
  message(STATUS "Removing ${count} stale tile normal texture(s) from ${DIR}")
  file(REMOVE ${stale})
endif()
