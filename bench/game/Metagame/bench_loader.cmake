# The loader benchmark builds missions from their database (the AI's database types linked as
# objects).
target_link_libraries(${name} PRIVATE tw_aitypes tw_airoutes)
# The game's sound stand-ins, plugged in as the game plugs them in.
target_link_libraries(${name} PRIVATE tw_game_presentation)
