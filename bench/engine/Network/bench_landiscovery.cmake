# Discovery and the lobby's join protocol live in the network layer.
target_link_libraries(${name} PRIVATE tw_network)
