# The destroyer and the bomb models stream from the data build's chunks; the PM_Model shader comes
# from the data's start-up WAD folder; glFinish is found through EGL.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_BENCH_SHIP_EGL REQUIRED IMPORTED_TARGET egl)
target_link_libraries(${name} PRIVATE PkgConfig::TW_BENCH_SHIP_EGL)
target_compile_definitions(${name} PRIVATE TW_BENCH_SHADER_DIR="${CMAKE_SOURCE_DIR}/data/wads/startup/gdata/shaders"
                                           TW_BENCH_DATA_DIR="${CMAKE_BINARY_DIR}/data")
