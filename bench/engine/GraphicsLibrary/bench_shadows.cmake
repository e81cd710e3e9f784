# The cascade computation and the shadow map live in the deferred shading library; the plain GL
# loop loads its entry points through EGL itself.
target_link_libraries(${name} PRIVATE tw_deferred)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_BENCH_SHADOWS_EGL REQUIRED IMPORTED_TARGET egl)
target_link_libraries(${name} PRIVATE PkgConfig::TW_BENCH_SHADOWS_EGL)
