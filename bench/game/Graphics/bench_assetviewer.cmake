# The game and its data are run from the build folder; the plain draw builds the demo Spitfire's
# chunks with twswarm's writer and reads the PM_Model shader from the data's start-up WAD folder.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_BENCH_VIEWER_EGL REQUIRED IMPORTED_TARGET egl)
target_link_libraries(${name} PRIVATE tw_swarmtool PkgConfig::TW_BENCH_VIEWER_EGL)
target_compile_definitions(${name} PRIVATE TW_BENCH_BUILD_DIR="${CMAKE_BINARY_DIR}"
                                           TW_BENCH_SHADER_DIR="${CMAKE_SOURCE_DIR}/data/wads/startup/gdata/shaders"
                                           TW_BENCH_PLANE_DIR="${CMAKE_SOURCE_DIR}/data/swarms/planes")
