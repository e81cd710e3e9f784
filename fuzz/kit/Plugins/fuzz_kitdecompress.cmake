# The kit's payload plug-ins; seeds written by twkitseeds with the plug-ins' own writers (this
# target's frames, the checksum target's signed data, the key target's texts).
target_link_libraries(${name} PRIVATE tw_kit_plugins)
set(TW_KIT_PLUGIN_SEEDS
    ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitdecompress/text.bin ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitdecompress/zeros.bin
    ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitdecompress/noise.bin ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitdecompress/empty.bin
    ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitchecksum/md5.bin ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitchecksum/md5folded.bin
    ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitchecksum/hmac.bin ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitkeytext/digest.txt
    ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitkeytext/short.txt)
add_custom_command(OUTPUT ${TW_KIT_PLUGIN_SEEDS}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitdecompress
                           ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitchecksum ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitkeytext
                   COMMAND twkitseeds plugins ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitdecompress
                           ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitchecksum ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_kitkeytext
                   DEPENDS twkitseeds
                   COMMENT "Making the kit plug-in fuzz seeds"
                   VERBATIM)
add_custom_target(fuzz_kitplugin_seeds DEPENDS ${TW_KIT_PLUGIN_SEEDS})
add_dependencies(${name} fuzz_kitplugin_seeds)
