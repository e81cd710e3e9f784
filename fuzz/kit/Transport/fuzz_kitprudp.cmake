# An accepting PRUDP stream fed packets and datagrams from fake peers; seeds written by twkitseeds
# (handshakes, fragments, acknowledgements, pings and disconnects of one and of two peers).
target_link_libraries(${name} PRIVATE tw_kit_transport)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kitseeds)
set(TW_KIT_STREAM_SEEDS ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitprudp/onepeer.bin ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitprudp/twopeers.bin
    ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitroute/data.bin ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitroute/route.bin)
add_custom_command(OUTPUT ${TW_KIT_STREAM_SEEDS}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitprudp
                           ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitroute
                   COMMAND twkitseeds streams ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitprudp ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitroute
                   DEPENDS twkitseeds
                   COMMENT "Making the kit stream fuzz seeds"
                   VERBATIM)
add_custom_target(fuzz_kitstreams_seeds DEPENDS ${TW_KIT_STREAM_SEEDS})
add_dependencies(${name} fuzz_kitstreams_seeds)
