# The game's network messages over the game's entities and the peer mesh of the network layer;
# seeds: one message of each class with its fields as a fresh message holds them, and a few
# with the fields of a match.
target_link_libraries(${name} PRIVATE tw_game tw_aitypes tw_airoutes tw_network)
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/gamemessages/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_gamemessages)
