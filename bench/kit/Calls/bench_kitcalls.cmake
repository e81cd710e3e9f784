# Remote calls through one broker's loopback path, against plain copies of the same bytes.
target_link_libraries(${name} PRIVATE tw_kit_transport)
