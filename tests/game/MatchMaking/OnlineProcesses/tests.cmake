# Two whole games online on 127.0.0.1 through the kit's local back end (twkitserver), which the
# test starts: a match played to its end takes a few minutes (and one a third game joins under
# way); and two games with the server in
# network namespaces of their own: both lobbies, then a match played to its end.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/game/AI)
add_dependencies(${name} tarnwing tw_data tw_data_movies kitserver)
# Run after the suite, not among its other tests (scripts/test.sh): a loaded machine changes the fight.
set(TW_TEST_LABELS alone)
set(TW_TEST_TIMEOUT 1500)
