find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_TEXTOOL_TEST_STB REQUIRED IMPORTED_TARGET stb)
target_link_libraries(${name} PRIVATE tw_textool PkgConfig::TW_TEXTOOL_TEST_STB)
