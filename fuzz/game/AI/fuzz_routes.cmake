target_link_libraries(${name} PRIVATE tw_airoutes)
# Starts from a small mission's placements.
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/routes/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_routes)
