# The lobby's messages and the session properties live in the network layer; the matchmaking
# lobby's two messages on the matchmaking floor.
target_link_libraries(${name} PRIVATE tw_network tw_game_matchmaking)
