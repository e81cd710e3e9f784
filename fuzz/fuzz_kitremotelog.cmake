# The remote-log server's request reader.
target_link_libraries(${name} PRIVATE tw_kit_transport)
