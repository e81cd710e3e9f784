# The physics scene's job stage is run again under ThreadSanitizer.
list(APPEND TW_TEST_LABELS threads)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source/Job)
target_link_libraries(${name} PRIVATE tw_physics)
# A handled fatal error latches for the rest of the process (only the first reaches the handler):
# several tests here each need the handler, so each runs in a process of its own.
set(TW_TEST_ISOLATED ON)
