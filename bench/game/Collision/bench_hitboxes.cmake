# Bullet's compound ray test is the comparison baseline of the hit-box ray test.
pkg_check_modules(TW_BULLET REQUIRED IMPORTED_TARGET bullet)
target_link_libraries(${name} PRIVATE tw_physics PkgConfig::TW_BULLET)
