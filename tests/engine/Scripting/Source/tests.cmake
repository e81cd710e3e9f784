# The test programs, written as listing text.
target_compile_definitions(${name} PRIVATE PDR_TEST_PROGRAMS="${d}/programs")
