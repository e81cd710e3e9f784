# The voice fragments, manager and mix bins live in the network layer.
target_link_libraries(${name} PRIVATE tw_network)
