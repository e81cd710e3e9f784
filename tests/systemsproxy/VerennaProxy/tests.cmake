# Streams run as jobs on worker threads: run again under ThreadSanitizer. The dataflow tests'
# stream helpers are shared.
target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/systemsproxy/DataFlow
                                           ${CMAKE_CURRENT_SOURCE_DIR}/engine/Core/Source/Job)
list(APPEND TW_TEST_LABELS threads)
