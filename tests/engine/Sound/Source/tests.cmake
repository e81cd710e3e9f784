# The module's tests start the engine file system (memory files) for the file callbacks.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source/FileIO)
