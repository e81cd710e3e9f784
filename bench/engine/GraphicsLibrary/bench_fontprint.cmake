# The plain GL loops load their entry points through EGL itself.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_BENCH_DRAW_EGL REQUIRED IMPORTED_TARGET egl)
target_link_libraries(${name} PRIVATE PkgConfig::TW_BENCH_DRAW_EGL)
# The immediate 2-D shader is read from the data's start-up WAD.
target_compile_definitions(${name} PRIVATE TW_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
