# The chunk stream decoder lives in the network layer; the matchmaking lobby's two messages join
# the registered classes.
target_link_libraries(${name} PRIVATE tw_network tw_game_matchmaking)
