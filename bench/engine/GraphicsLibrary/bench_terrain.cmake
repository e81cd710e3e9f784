# The plain GL loop loads its entry points through EGL itself.
target_link_libraries(${name} PRIVATE tw_terrain)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_BENCH_TERRAIN_EGL REQUIRED IMPORTED_TARGET egl)
target_link_libraries(${name} PRIVATE PkgConfig::TW_BENCH_TERRAIN_EGL)
