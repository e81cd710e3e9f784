# The model is made by the model tool's library.
target_link_libraries(${name} PRIVATE tw_modeltool)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_BENCH_MODELGL_EGL REQUIRED IMPORTED_TARGET egl)
target_link_libraries(${name} PRIVATE PkgConfig::TW_BENCH_MODELGL_EGL)
