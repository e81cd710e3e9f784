# cmake -DDIR=<level output folder> -P TwRemoveStaleTileTextures.cmake
# Removes the per-tile normal textures (Tile_<c>_<r>_N.dds) an earlier terrain tool wrote into a
# level's output folder. The tool writes none now, and the terrain loader reads a channel's tile
# files wherever they exist, so a build tree of an older tree must not keep them.
if(NOT DEFINED DIR)
  message(FATAL_ERROR "TwRemoveStaleTileTextures: DIR is not set")
endif()
file(GLOB stale "${DIR}/Tile_*_N.dds")
if(stale)
  list(LENGTH stale count)
  message(STATUS "Removing ${count} stale tile normal texture(s) from ${DIR}")
  file(REMOVE ${stale})
endif()
