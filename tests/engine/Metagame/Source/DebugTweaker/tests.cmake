# The session runs a server thread and one thread per connected tool.
set(TW_TEST_LABELS threads)
# The file-system test helpers (table views write their tables back to files).
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source)
