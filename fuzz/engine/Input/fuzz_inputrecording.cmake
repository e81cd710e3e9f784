# The input-recording reader, and seeds of its own: small recordings.
target_link_libraries(${name} PRIVATE tw_input_types)
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/inputrecording/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_inputrecording)
