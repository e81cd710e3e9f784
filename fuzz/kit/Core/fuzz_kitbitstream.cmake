# The kit runtime's streams; seeds written by twkitseeds with the kit's own writers.
target_link_libraries(${name} PRIVATE tw_kit_core)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kitseeds)
# The bit stream target shares the seed step of the byte stream target.
add_dependencies(${name} fuzz_kitstream_seeds)
