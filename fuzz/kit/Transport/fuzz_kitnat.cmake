# The NAT traversal engine's message processing.
target_link_libraries(${name} PRIVATE tw_kit_transport)
