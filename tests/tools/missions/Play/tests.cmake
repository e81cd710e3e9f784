# The generated furball is built into a mission wad and played by the game itself. Label "slow":
# a sanitizer suite may leave it out (a few seconds in the release build, minutes under ASan).
list(APPEND TW_TEST_LABELS slow)
add_dependencies(${name} tarnwing twmission twdb twpack tw_data)
# The check that a run ended as asked before its output is compared.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/game/AI)
