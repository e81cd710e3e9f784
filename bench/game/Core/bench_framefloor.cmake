# The game and its data are run from the build folder; the loop draws on the headless device (EGL).
target_compile_definitions(${name} PRIVATE TW_BENCH_BUILD_DIR="${CMAKE_BINARY_DIR}")
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_BENCH_FRAMEFLOOR_EGL REQUIRED IMPORTED_TARGET egl)
target_link_libraries(${name} PRIVATE PkgConfig::TW_BENCH_FRAMEFLOOR_EGL)
