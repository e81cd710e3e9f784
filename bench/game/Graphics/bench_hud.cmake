# The HUD definitions are read from the source tree's data.
target_compile_definitions(${name} PRIVATE TW_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
