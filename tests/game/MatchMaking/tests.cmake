# The game-data test starts the file system through the file system's test helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source/FileIO)
# The leaderboard screen's, the lobby messages' and the flow pages' tests drive the network UI
# manager through the network UI tests' flow.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/NetworkUI/Source)
