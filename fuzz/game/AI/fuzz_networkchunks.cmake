# The physics, health and effects chunk readers over the game's entities with their network
# objects and the peer mesh of the network layer; seeds: a full and a partial physics chunk, a
# health chunk with entries and an effects chunk.
target_link_libraries(${name} PRIVATE tw_game tw_aitypes tw_airoutes tw_network)
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/networkchunks/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_networkchunks)
