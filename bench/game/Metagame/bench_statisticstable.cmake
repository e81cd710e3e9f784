# The statistics behaviour sits on the metagame's floor.
target_link_libraries(${name} PRIVATE tw_game_metagame)
