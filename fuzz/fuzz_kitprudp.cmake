# An accepting PRUDP stream fed packets from fake peers.
target_link_libraries(${name} PRIVATE tw_kit_transport)
