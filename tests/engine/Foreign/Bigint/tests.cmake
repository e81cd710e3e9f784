# The big-integer tests check results against GMP.
pkg_check_modules(TW_GMP REQUIRED IMPORTED_TARGET gmp)
target_link_libraries(${name} PRIVATE PkgConfig::TW_GMP)
