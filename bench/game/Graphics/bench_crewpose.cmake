# glm is header-only and serves as the plain loop's palette maths; the crew skeleton and
# animation come from the data build.
find_package(glm REQUIRED CONFIG)
target_link_libraries(${name} PRIVATE glm::glm)
target_compile_definitions(${name} PRIVATE TW_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/data")
