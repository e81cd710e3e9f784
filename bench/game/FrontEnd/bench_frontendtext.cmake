# The busiest front-end screen on the headless device, with and without its texts: the movie from
# the data build, its fonts from the data build's start-up stage, the English front-end strings and
# the shaders from the source tree's data.
target_link_libraries(${name} PRIVATE tw_game_metagame tw_stdgame_ui)
target_compile_definitions(${name} PRIVATE TW_BENCH_BUILD_DIR="${CMAKE_BINARY_DIR}" TW_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(${name} tw_data_movies tw_data)
