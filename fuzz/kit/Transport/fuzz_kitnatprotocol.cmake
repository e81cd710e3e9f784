# The NAT traversal service's request readers.
target_link_libraries(${name} PRIVATE tw_kit_transport)
