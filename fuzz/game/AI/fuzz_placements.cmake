# The placement readers and their database types.
target_link_libraries(${name} PRIVATE tw_aitypes)
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/placements/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_placements)
