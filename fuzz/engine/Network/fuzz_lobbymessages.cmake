# The lobby's messages and the session properties live in the network layer.
target_link_libraries(${name} PRIVATE tw_network)
