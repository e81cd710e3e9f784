# The front-end screen base (the game's state floor) on the headless device; the movie from the
# data build, the shaders from the source tree's data.
target_link_libraries(${name} PRIVATE tw_game_metagame tw_stdgame_ui)
target_compile_definitions(${name} PRIVATE TW_BENCH_BUILD_DIR="${CMAKE_BINARY_DIR}" TW_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(${name} tw_data_movies)
