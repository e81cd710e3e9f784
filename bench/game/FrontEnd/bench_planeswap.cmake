# The plane view's swap on the headless device: the plane screens (the metagame floor), the
# chunks of the data build, the shaders and records from the source tree's data.
target_link_libraries(${name} PRIVATE tw_game_metagame tw_stdgame_ui tw_aitypes tw_airoutes)
target_compile_definitions(${name} PRIVATE TW_BENCH_BUILD_DIR="${CMAKE_BINARY_DIR}" TW_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
