# The match-control messages over the game's entities, statistics and the peer mesh of the
# network layer; seeds: one message of each class with its fields as a fresh message holds them.
target_link_libraries(${name} PRIVATE tw_game tw_aitypes tw_airoutes tw_network)
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/matchmessages/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_matchmessages)
