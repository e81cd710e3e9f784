# The statistics collector's network receivers over the game's entities and the peer mesh.
target_link_libraries(${name} PRIVATE tw_game tw_aitypes tw_airoutes tw_network)
