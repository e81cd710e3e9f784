# The transport interface lives in the engine's network layer.
target_link_libraries(${name} PRIVATE tw_network)
