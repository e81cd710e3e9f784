# Session properties and the lobby's messages live in the network layer.
target_link_libraries(${name} PRIVATE tw_network)
