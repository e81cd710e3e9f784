# glm is the comparison baseline of the transforms; the raw GL loop loads its entry points
# through EGL itself.
find_package(glm REQUIRED CONFIG)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_BENCH_EGL REQUIRED IMPORTED_TARGET egl)
target_link_libraries(${name} PRIVATE glm::glm PkgConfig::TW_BENCH_EGL)
