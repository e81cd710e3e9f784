target_link_libraries(${name} PRIVATE tw_cityscape tw_citytool)
# The demo city's structure library and placements text.
target_compile_definitions(${name} PRIVATE TW_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
