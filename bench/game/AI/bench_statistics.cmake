# The furball's fighters come from the mission generator (twmission furball).
target_link_libraries(${name} PRIVATE tw_missiontool)
# The game's sound stand-ins, plugged in as the game plugs them in.
target_link_libraries(${name} PRIVATE tw_game_presentation)
