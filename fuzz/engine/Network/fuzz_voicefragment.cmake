# The voice fragments, manager and mix bins live in the network layer.
target_link_libraries(${name} PRIVATE tw_network)
# Seeds: a talk spurt's trailer from node 5 directly and from the host.
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/voicefragment/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_voicefragment)
