# The AI test helpers and the libraries the AI tests share.
include(${CMAKE_SOURCE_DIR}/tests/game/AI/AI_Tests.cmake)
# Component registration and the installed time factor are process-wide: a shard that skips the
# tests which install them sees other values, so each test runs in a process of its own.
set(TW_TEST_ISOLATED ON)
