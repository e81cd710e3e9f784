# The kit's checksum plug-ins; the input layout and its seeds come from twkitseeds (the seed step
# is the decompression target's).
target_link_libraries(${name} PRIVATE tw_kit_plugins)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kitseeds)
add_dependencies(${name} fuzz_kitplugin_seeds)
