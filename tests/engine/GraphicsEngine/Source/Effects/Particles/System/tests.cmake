# The graphics tests share the device-layer test helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source)
