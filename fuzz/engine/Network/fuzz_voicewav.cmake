# The WAV reader and the capture devices live in the network layer.
target_link_libraries(${name} PRIVATE tw_network)
# Seeds: a short tone in the one format the reader takes.
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/voicewav/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_voicewav)
