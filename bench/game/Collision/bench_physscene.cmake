# Bullet's dynamic-tree broad phase and dynamics world are the comparison baselines.
pkg_check_modules(TW_BULLET REQUIRED IMPORTED_TARGET bullet)
target_link_libraries(${name} PRIVATE tw_physics PkgConfig::TW_BULLET)
