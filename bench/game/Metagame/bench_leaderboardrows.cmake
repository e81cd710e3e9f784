# The game's end rows sit on the joint simulation floor, the collector on the state floor.
target_link_libraries(${name} PRIVATE tw_game_metagame)
