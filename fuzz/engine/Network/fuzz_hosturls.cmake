# The online lobby (network layer) and the kit's station URLs; seeds of the back end's host URLs
# as texts, one a line (usable, unusable, over the bound).
target_link_libraries(${name} PRIVATE tw_network)
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/hosturls/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_hosturls)
