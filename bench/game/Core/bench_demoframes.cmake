# The game and its data are run from the build folder.
target_compile_definitions(${name} PRIVATE TW_BENCH_BUILD_DIR="${CMAKE_BINARY_DIR}")
