# The checkpointed HUD elements sit on the scene floor (its collision floor needs the terrain);
# seeds of a HUD with nothing set and of one with bars in a container, markers, an anchor and a
# running timer.
target_link_libraries(${name} PRIVATE tw_game_scene tw_terrain)
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/hudcheckpoint/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_hudcheckpoint)
