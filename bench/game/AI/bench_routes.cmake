# Bullet's dynamic box tree is the comparison baseline of the road queries.
pkg_check_modules(TW_BULLET REQUIRED IMPORTED_TARGET bullet)
target_link_libraries(${name} PRIVATE PkgConfig::TW_BULLET)
