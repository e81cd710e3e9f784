# The raw uniform loop loads its entry points through EGL itself.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_BENCH_FLUSH_EGL REQUIRED IMPORTED_TARGET egl)
target_link_libraries(${name} PRIVATE PkgConfig::TW_BENCH_FLUSH_EGL)
