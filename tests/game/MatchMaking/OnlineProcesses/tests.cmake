# Two whole games online on 127.0.0.1 through the kit's local back end (twkitserver), which the
# test starts: a match played to its end takes a few minutes (and one a third game joins under
# way); and two games with the server in
# network namespaces of their own: both lobbies, then a match played to its end.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/game/AI)
add_dependencies(${name} tarnwing tw_data tw_data_movies kitserver)
# Run after the suite, not among its other tests (scripts/test.sh): a loaded machine changes the fight.
set(TW_TEST_LABELS alone net)
set(TW_TEST_TIMEOUT 1500)
# The leaderboard screen's frame after the match is read back (stb) for OCR.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_STB_ONLINE_PROCESS_TESTS REQUIRED IMPORTED_TARGET stb)
target_link_libraries(${name} PRIVATE PkgConfig::TW_STB_ONLINE_PROCESS_TESTS)
