# The player profile sits on the game-state floor.
target_link_libraries(${name} PRIVATE tw_game_state)
