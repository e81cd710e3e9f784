# The physics scene's job stage is run again under ThreadSanitizer.
list(APPEND TW_TEST_LABELS threads)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source/Job)
target_link_libraries(${name} PRIVATE tw_physics)
