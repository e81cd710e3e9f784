# The game-data test starts the file system through the file system's test helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source/FileIO)
# The flow pages' cases drive the network UI through the network UI's test flow.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/NetworkUI/Source)
