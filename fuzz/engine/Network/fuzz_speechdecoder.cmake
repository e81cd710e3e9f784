# The speech codec lives in the network layer.
target_link_libraries(${name} PRIVATE tw_network)
# Seeds: coded frames of a vowel and a tone of this coder.
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/speechdecoder/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_speechdecoder)
