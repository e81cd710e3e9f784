# The checkpointed HUD elements sit on the scene floor; seeds of a HUD with nothing set and of one
# with bars in a container, markers, an anchor and a running timer.
target_link_libraries(${name} PRIVATE tw_game_scene)
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/hudcheckpoint/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_hudcheckpoint)
