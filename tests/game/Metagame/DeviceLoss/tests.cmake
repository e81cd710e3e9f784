# The device-lost thread simulates beside the main thread.
list(APPEND TW_TEST_LABELS threads)
# The null device's scripted loss through a render control of the graphics tests' helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source)
