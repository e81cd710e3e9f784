# The secure session lives in the development networking floor; GMP is the big-integer baseline.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_GMP REQUIRED IMPORTED_TARGET gmp)
target_link_libraries(${name} PRIVATE tw_devnet PkgConfig::TW_GMP)
