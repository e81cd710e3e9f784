# The data test reads object XML files with the file-system test helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source)
