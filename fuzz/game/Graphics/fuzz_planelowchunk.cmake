# The low chunk reader, the plane levels of detail and the plane instance sit on the collision floor.
# (its terrain queries read the terrain configuration).
target_link_libraries(${name} PRIVATE tw_game_collision tw_terrain)
# Seeds: the demo planes' low chunks, made by twswarm.
file(GLOB TW_PLANE_SEED_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/swarms/planes/*.plane.txt)
if(TW_PLANE_SEED_SOURCES)
  tw_fuzz_seeds(${name} "plane low chunk" twswarm low "_low.w32.chunk" ${TW_PLANE_SEED_SOURCES})
endif()
