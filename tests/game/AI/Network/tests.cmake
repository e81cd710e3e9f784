# The AI test helpers; the lobby tests' value recorder and the fuzz targets' small peer mesh.
include(${CMAKE_SOURCE_DIR}/tests/game/AI/AI_Tests.cmake)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Network/Source ${CMAKE_SOURCE_DIR}/fuzz/support)
