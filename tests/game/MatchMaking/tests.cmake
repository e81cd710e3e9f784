# The game-data test starts the file system through the file system's test helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source/FileIO)
# The lobby messages' tests script the network UI's flow with the network UI tests' flow.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/NetworkUI/Source)
