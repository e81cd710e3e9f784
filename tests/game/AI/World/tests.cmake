# The AI test helpers and the libraries the AI tests share.
include(${CMAKE_SOURCE_DIR}/tests/game/AI/AI_Tests.cmake)
# Component registration and the installed time factor are process-wide: a shard that skips the
# tests which install them sees other values, so each test runs in a process of its own.
set(TW_TEST_ISOLATED ON)
# The cloud cache's test with the level's cloudscape streams a population built in code from a
# mounted table of contents on the null device.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source
                                           ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsEngine/Source/Clouds
                                           ${CMAKE_SOURCE_DIR}/engine/GraphicsEngine/Source/Clouds)
