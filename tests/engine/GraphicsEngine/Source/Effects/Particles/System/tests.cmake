# The graphics tests share the device-layer test helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source)
# The effect system's frame runs its jobs on the job system's workers.
list(APPEND TW_TEST_LABELS threads)
