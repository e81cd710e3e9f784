# The initial control data and authority transfer readers over the game's entities and the peer
# mesh of the network layer; seeds: a host's table, a swap request and a request for the table.
target_link_libraries(${name} PRIVATE tw_game tw_aitypes tw_airoutes tw_network)
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/controldata/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_controldata)
