# The debug pages above the graphics; the network page reads the game state's network flag.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_BENCH_PAGES_EGL REQUIRED IMPORTED_TARGET egl)
target_link_libraries(${name} PRIVATE tw_game_devsupport PkgConfig::TW_BENCH_PAGES_EGL)
target_compile_definitions(${name} PRIVATE TW_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
