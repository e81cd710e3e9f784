# The statistics collector with the game state's floor below it.
target_link_libraries(${name} PRIVATE tw_game tw_aitypes)
