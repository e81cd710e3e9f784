# The routing stream's route-header reader.
target_link_libraries(${name} PRIVATE tw_kit_transport)
