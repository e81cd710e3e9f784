# The options screen's key table (the game's state floor) over a live signal set.
target_link_libraries(${name} PRIVATE tw_game_metagame)
