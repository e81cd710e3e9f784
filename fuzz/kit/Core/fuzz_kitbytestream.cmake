# The kit runtime's streams; seeds written by twkitseeds with the kit's own writers.
target_link_libraries(${name} PRIVATE tw_kit_core)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kitseeds)
set(TW_KIT_STREAM_SEEDS ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitbytestream/plain.bin
    ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitbytestream/latin1.bin ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitbytestream/message.bin
    ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitbitstream/aligned.bin ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitbitstream/shifted.bin)
add_custom_command(OUTPUT ${TW_KIT_STREAM_SEEDS}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitbytestream
                           ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitbitstream
                   COMMAND twkitseeds ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitbytestream
                           ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitbitstream
                   DEPENDS twkitseeds
                   COMMENT "Making the kit stream fuzz seeds"
                   VERBATIM)
add_custom_target(fuzz_kitstream_seeds DEPENDS ${TW_KIT_STREAM_SEEDS})
add_dependencies(${name} fuzz_kitstream_seeds)
