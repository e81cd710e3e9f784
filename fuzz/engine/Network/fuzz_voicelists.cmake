# The voice controller and the lobby's voice lists live in the network layer.
target_link_libraries(${name} PRIVATE tw_network)
