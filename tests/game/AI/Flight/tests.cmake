# The AI test helpers and the libraries the AI tests share.
include(${CMAKE_SOURCE_DIR}/tests/game/AI/AI_Tests.cmake)
