# The record-table reader, and seeds of its own: small database texts.
target_link_libraries(${name} PRIVATE tw_metadb)
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/metatable/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_metatable)
