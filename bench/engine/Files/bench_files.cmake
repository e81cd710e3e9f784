target_link_libraries(${name} PRIVATE tw_serialise)
# The demo data tree, read as one corpus by the codec benchmarks.
target_compile_definitions(${name} PRIVATE TW_BENCH_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
